#pragma once
// The main window: creation (codec hooks, help file, idle handler, hint delays, the data and work
// folders), the start-up steps of its first show, the settings it reads and writes, the path and
// folder services the dialogs reach through frmMain, the hand-over of a file from the command
// line or a later start, the reset commands and the closing of the program.
//
// Start-up runs in guarded steps: a step that fails reports its own message and the next step
// still runs. Work that belongs to parts of the window not built yet goes through small steps
// marked "filled in with ..." below; each runs in its place in the order and does nothing more
// than what is written there.

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/browse_rules.h"
#include "app/file_error_rules.h"
#include "app/kept_list_rules.h"
#include "app/key_rules.h"
#include "app/mail_hand_over.h"
#include "app/main_state.h"
#include "app/settings.h"
#include "app/toolbar_rules.h"
#include "catalogue/file_grid_columns.h"
#include "components/drop_target.h"
#include "framework/dialog_service.h"
#include "framework/forms.h"
#include "framework/std_controls.h"

class Tdlgwatchdirectory;
class TAction;
class TComboBox;
class TCustomAction;
class TDockX;
class TEditAction;
class THelpAction;
class TAction;
class TActionList;
class TMainMenu;
class TMenuItem;
class TToolbarButtonX;
class TSpinEdit;
class TColorDialog;
class TSaveDialog;
class TWinControl;
class TToolbarSepX;
class TToolbarX;
class TToolWindowX;
class TCustomToolWindowX;
class TEdit;
class TGIFAnimation;
class TImagoIO;
class TImagoMView;
class TImagoProc;
class TImagoView;
class TSaveImagoDialog;
class TTimer;
class TTrackBar;
class TMMDisplay;
class TMidiMixer;
class TBitmap;
class TFileGridPresenter;
class TImgFunctions;
class TLMFileList2;
class TgxDBGrid;
class TgxThumbGrid2;
class TCustomEdit;
class TdlgFileInfo;
class TMemo;
class TCustomMemo;
class TImage;
class TExtPageControl;
class TOneInstance;
class TShowHTML;
class TXHeaderPanel;
class TImageList;
class TLabel;
class TProgressBar;
class TdlgProgress;
class TdlgWarning;
class Tdlginsertinfo;
class TPageControl;
class TPanel;
class TPopupMenu;
class TAction;
class TMenuItem;
class TRichEdit;
class TShellTree;
class TSplitter;
class TStringList;
class TStrings;
class TgxTreeListNode;
class TTabSheet;
class TButton;
class TGroupBox;
class TOpenDialog;
class TRadioButton;
class TSaveDialog;
class TTreeNode;
class TTreeView;

// The two helpers of the balance control, on half the pan bar's range H: the louder channel is
// the volume and the difference the pan (Volume 0 gives pan 0 and answers false), and back.
bool LeftRightToPanVolume(Integer Left, Integer Right, Integer H, Integer& Pan, Integer& Volume);
void PanVolumeToLeftRight(Integer Pan, Integer Volume, Integer H, Integer& Left, Integer& Right);

struct TAppFolders;
class TdlgFileList;
class TdlgHTMLWizard;
class TdlgThumbSheet;

class TfrmMain : public TForm {
    LUMORA_CLASS(TfrmMain, TForm)
public:
    explicit TfrmMain(TComponent* AOwner);
    ~TfrmMain() override;

    // ---- Creation, start-up and closing --------------------------------------------------
    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormDestroy(TObject* Sender);
    // The session ends from outside (main_window_session_end.cpp): the window closes without a
    // question; the settings, the descriptions and the list files are written, a changed file is
    // left unsaved.
    void EndSession();
    bool SessionEnding = false;
    // A changed bookmark list is saved without the question (a new one under the name a save
    // would offer).
    void SaveChangedBookmarkListUnasked();
    void Setup();
    // The data and work folders at creation (main_window_data_folders.cpp): the temporary files
    // dead runs left in them (and beside the program) go, and what an earlier run kept beside the
    // program moves into them; what moved where is told once start-up is through
    // (ShowDataFolderReport, on a free idle turn).
    void TakeOverDataFolders(const TAppFolders& Folders);
    bool DataFolderReportDue();
    void ShowDataFolderReport();
    void SetupApplicationDisplay();
    void SetupVolume();
    void showTipsOnStart();
    // The store asks for the access password at the next start (no reset is asked for).
    bool AccessPasswordStored();
    // Shows a file handed in from outside: a ".bkmk" list in bookmarks mode, a folder in folders
    // mode, any other file in its folder. Nothing while a dialog is open.
    void directshow(const std::string& FileName, bool BringToFront);
    void ShowMissingArgument(const std::string& FileName, const std::string& Message);
    // A later start of the program handed over its parameters: the file or folder the first one
    // names is shown on the next free idle turn (ShowNextHandOver), after those handed over
    // before it. Nothing the window does on its own keeps it waiting (GiveWayToHandOvers); a
    // question or a dialog the user is answering is left to the user.
    void OneInstance1InstanceStarted(TObject* Sender, TStringList* Params);
    // While a hand-over waits, the load that runs is asked to stop and the open hint closes.
    void GiveWayToHandOvers();
    // Shows the first waiting hand-over, brought to the front.
    void ShowNextHandOver();
    // Deletes "Warning"; without KeepMainKey also "Databases" and the main key itself.
    void resetregistry(bool KeepMainKey);
    void reseteverything();
    void mkResetSettingsClick(TObject* Sender);
    void actResetAllExecute(TObject* Sender);

    // ---- Idle turns, the dialog bracket, warnings, progress and messages -------------------
    // The idle handler: at most one kind of deferred work per turn, in a fixed order. Done is
    // left true unless work that could run on the next turn is still recorded.
    void doidle(TObject* Sender, bool& Done);
    // A file loads, the file list is busy or a dialog bracket is open.
    bool IsBusy();
    // Quiets the window before a modal dialog and brings it back after.
    void BeginDialogDisplay(bool UnloadImage, bool BlockThumbnails, bool SaveFilter);
    void EndDialogDisplay(bool Relist, bool ForceFolderRelist, bool LoadAfter, bool RefreshThumbnails,
                          bool RestoreFilter);
    // Shows warning Number (0 to 35) unless the user switched it off; with Defer on a later free
    // idle turn. "More Info.." opens the help at HelpContext.
    void showwarning(Integer Number, bool Defer, bool AllowSwitchOff, Integer HelpContext);
    // A message box whose All answer (mrAll) stands for AllAnswer until the next bracket opens.
    Integer DisplayMessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer AllAnswer);
    void ResetDialogAllStates();
    // The error beep and the message that FileName could not be saved, naming the cause Error
    // (an errno, 0 when not known); the answer.
    Integer ShowSaveFileError(const std::string& FileName, TMsgDlgButtons Buttons, int Error = 0,
                              const std::string& Cause = "");
    // The cause of a failed write into the data folder: Error, unless that only says the file's
    // folder is missing while the data folder could not be made; then the reason it could not.
    int DataFolderWriteError(int Error);
    void FocusTedit(TCustomEdit* Edit);
    // The error sound with "BeepOnError", the default sound with "BeepOnAction".
    void Performbeep(bool ErrorKind);
    void ShowStatusBarProgress(bool Visible, Integer Position);
    // The progress display without a cancel button: the status bar and, with UseForm and
    // "ShowDlgProgress", the progress form.
    void showprogress(bool Show, bool UseForm, Integer Position, Integer Max, const std::string& Message);
    // The progress form with a cancel button; false once the user has cancelled.
    bool ShowcancellableProgress(bool Show, Integer Position, Integer Max, const std::string& Caption,
                                 const std::string& Message, bool ProcessMessages);
    void HideCancellableProgress();
    // Progress of the image I/O and processing components: keeps the window responsive and
    // stops a load that was asked to cancel.
    void ImgImageProgress(TObject* Sender, Integer Percent);
    // Progress and end of the image-utility component.
    void ImgFuncProgress(TObject* Sender, Integer Percent);
    void ImgFuncProgressEnd(TObject* Sender);
    void FileLoadingCompleted();
    void SetStatusLabelText(TControl* Panel, const std::string& Text);

    // ---- Settings --------------------------------------------------------------------------
    // Start-up step 7: the grid layout, the toolbar positions, the main key, the warning
    // switches and the toolbar visibility flags.
    void readreg();
    // Writes every setting at once.
    void writereg();
    void getmainformdimensions();
    TSettingsLimits SettingsLimits();

    // ---- Paths and folders -----------------------------------------------------------------
    std::string fixpath(const std::string& Path, bool AddSlash);
    std::string GetPathInfo(const std::string& Path, bool InfoPart);
    // "" when the user cancels the question for the removable-media location.
    std::string WildcardPathToPath(const std::string& Path);
    // 0 program folder, 1 program + "DB/", 2 data + "DB/", 3 work + "Cache/", 4 data folder,
    // 5 current folder, 6 data + "Thumbs/", 9 temporary folder; "" for other numbers. The current
    // folder is the one the user browses (the folder tree's), where new files go; the process's
    // working folder, which threads share, stays as the program started (it only stands in before
    // the tree has a folder).
    std::string GetFolder(Integer Number);
    // This system has no Windows folder: files meant for it go to the data folder.
    std::string GetWindowsDir();
    void deleteoldfiles();
    void StrToStringlist(TStringList* List, const std::string& Text, const std::string& Delimiter);
    std::string GetPLuralText(TStrings* List);
    Integer GetScreenSize(Integer Pixels);
    TColor Colourcodetocolour(Byte Code);

    // ---- Browse mode -----------------------------------------------------------------------
    // A stored mode other than 4 (bookmarks) enters folders mode: 1 and 2 belonged to features
    // that are never shown.
    void SetTabToMode(Integer AMode);
    void SetDirTreePath(const std::string& Path);
    // The folder tree's folder, with a trailing "/".
    const std::string& GetDirTreePath() const { return FDirTreePath; }
    // Enters the mode of the active page: the grid is bound to its table, the folder listed
    // when it is stale, the caption follows.
    void SetMode(Integer AMode);
    void SetModeCaption();
    // Lists the tree's folder in folders mode (only when it moved, with OnlyIfChanged); in the
    // other mode the listing is only marked stale.
    void UpdateGridDirectory(bool OnlyIfChanged);
    void SetDirectory(const std::string& Folder, bool NewFolder);
    void SetCurrentFilter(bool BlockThumbnails);
    void FilterBoxChange(TObject* Sender);
    void RecordCurrentPosition();
    void SetToCurrentPosition();
    void SetDirTreeHiddenFilesVisible();
    // Moves Tree to Path; a folder that is gone gives a warning and false.
    bool SetShellTreeToNewPath(TShellTree* Tree, const std::string& Path);
    void DirTreeClick(TObject* Sender);
    void pukRefreshClick(TObject* Sender);
    // "Selected files from " or "All files in " and the folder or bookmark list, for reports.
    std::string getmodeselectiondescription(bool Selected);
    // The masks of every supported file (browse_rules.h), with the false extension when asked
    // and switched on.
    std::string getallsupportedformats(bool WithFalseExtension);
    bool CheckImageFormatSupported(const std::string& FileName, bool ExcludeSpecial) {
        return ::CheckImageFormatSupported(FileName, ExcludeSpecial);
    }
    bool checkformatsupported(const std::string& FileName, bool AllowFalseExtension, Integer Purpose) {
        return FormatSupported(FileName, AllowFalseExtension, Purpose);
    }

    // ---- The current file and loading ------------------------------------------------------
    // Loads FileName ("" the grid's current row) the way How (TLoadHow) says; false when the
    // user cancelled leaving a changed file or a step failed.
    bool LoadFile(const std::string& FileName, Integer How);
    // The grid's current row becomes the current file; it loads on a later idle turn.
    void DoLoadFile();
    // Makes FileName ("" the focused row) the current file, widening the type filter when it
    // hides the file; false when it is not in the list.
    bool SetCurrentFile(const std::string& FileName);
    void clearcurrentfile();
    bool CurrentFileChanged() { return !CurrentFile.FullName.empty() && CurrentFile.FileHasChanged; }
    // Offers to save a changed current file: false when the user cancels or the save fails.
    bool prompttosavecurrentfile();
    void SetFileChanged(bool Changed);
    // Saves the shown image to FileName ("" its own name) with its own JPEG quality; a new image
    // whose name is taken goes through the overwrite protocol. False, after the save error, when
    // it failed: the file on disk and the changed state stay.
    bool SaveCurrentImage(const std::string& FileName = "");
    // The save dialog for a new file (or one to be saved under another name).
    bool SaveNewFileAs() { return DisplaySaveDialog(); }
    // After a save under a new name: the current file takes the name; in the folder table (when
    // it has rows or folders mode is on) a new file in the tree's folder gets a row and the focus,
    // an existing file's row follows it, and a file saved in another folder has the folder listed
    // again when the dialog bracket ends. The file label shows the name. Always true.
    bool UpdateCurrentFilename(const std::string& NewFullName, bool IsNewFile);
    // The current file gets a row in the folder table (the row it already has when it is listed)
    // and, with Focus in folders mode, the focus; it is no longer a newly created file.
    void AddCurrentFileToFolderDB(bool Focus);
    // The current file's row shows its size and date on disk (after the file was written).
    void RefreshCurrentFileRow();
    // The selection label and the navigation the selection allows.
    void doselectstatus();
    // Opens Rec's file with Program; without ProgramGiven an empty Program asks for the kind's
    // editor. Answers whether to go on with further files.
    bool LaunchFile(const TFileRecord& Rec, std::string Program, bool ProgramGiven, bool AskToContinue);
    void FileGridMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    // Opens the file menu at the screen point once the row a right-click was on is focused and
    // the current file (loaded now, as a selection loads it), so that each command acts on that
    // row; nothing opens when it could not become the current file (a load that cannot be left, a
    // changed file the user keeps).
    void PopupFileMenuOnRow(TgxTreeListNode* Node, TPoint At);
    // Dragging files out of the file list and the thumbnails, and a folder out of the tree
    // (app/main_window_drag_drop.cpp).
    void fileboxMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    void fileboxMouseMove(TObject* Sender, TShiftState Shift, Integer X, Integer Y);
    void DirTreeMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    void DirTreeMouseMove(TObject* Sender, TShiftState Shift, Integer X, Integer Y);
    // Files dropped onto the list, the tree and the window.
    void DropGridControlGetDropEffect(TObject* Sender, Integer KeyState, Integer& Effect);
    void DropGridControlEnter(TObject* Sender, TPoint Point);
    void DropGridControlDrop(TObject* Sender, TDragType DragType, TPoint Point);
    void DrpDirectoryDragOver(TObject* Sender, TPoint Point);
    void DrpDirectoryLeave(TObject* Sender);
    void DrpDirectoryDrop(TObject* Sender, TDragType DragType, TPoint Point);
    void DrpFormDrop(TObject* Sender, TDragType DragType, TPoint Point);
    // Moves, copies or links the dropped Files into Folder.
    void DragDropMoveCopy(TStrings* Files, const std::string& Folder, TDragType DragType);
    void ThumbGridMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    void FileGridDblClick(TObject* Sender);
    // True for a file the folder listing skips (compared upper-cased): a shortcut (".LNK")
    // unless "ShowShortcuts", a name containing "_THB." unless "ShowTHBFiles".
    bool IgnoreFileType(const std::string& FileName);

    // What reading the settings asks of the format records: whether a stored text is a record
    // (empty: every text that parses is taken) and resetting the seven records to their defaults,
    // followed by the file-association step when asked (empty: there is nothing to reset). The
    // format records install themselves here.
    struct TFormatRecordHooks {
        std::function<bool(TFormatRecordKind Kind, const std::string& Text)> Valid;
        std::function<void(bool AskAssociations)> ResetToDefaults;
    };
    TFormatRecordHooks FormatRecordHooks;

    // ---- Components ------------------------------------------------------------------------
    // The left panel with the mode pages (folders, bookmarks and the hidden database page) and
    // the type filter box; the bookmarks page holds the box of bookmark-list files (full paths,
    // the current list first).
    TPanel* LeftPanel = nullptr;
    TExtPageControl* pgcModes = nullptr;
    TTabSheet* tabDatabase = nullptr;
    TTabSheet* tabBookmarks = nullptr;
    TTabSheet* tabFolders = nullptr;
    // The collapsible header on top of each mode page.
    TXHeaderPanel* hdrDatabase = nullptr;
    TXHeaderPanel* hdrFolders = nullptr;
    TXHeaderPanel* hdrBookmarks = nullptr;
    // One running copy: a later start hands its parameters over (OneInstance1InstanceStarted).
    TOneInstance* OneInstance1 = nullptr;
    TComboBox* cmbBookmarkFile = nullptr;
    TComboBox* FilterBox = nullptr;
    // The file list: the details grid with its columns and the thumbnail grid, both driven by the
    // file-list controller, and the image-utility component they load through.
    TgxDBGrid* FileGrid = nullptr;
    TFileGridColumns FileGridColumns;
    TgxThumbGrid2* ThumbGrid = nullptr;
    TLMFileList2* GridControl = nullptr;
    TImgFunctions* ImgFunc = nullptr;
    // The grid's column texts and drawing, its menus and the Grid actions (file_grid_presenter.h).
    TFileGridPresenter* FileGridPresenter = nullptr;
    // The folder tree on the folders page, the splitter below the mode pages, the one between
    // the left panel and the viewer, and the file menu.
    TShellTree* DirTree = nullptr;
    TSplitter* ModesSplitter = nullptr;
    TSplitter* Splitter3 = nullptr;
    TPopupMenu* popFiles = nullptr;
    // The status bar: the file label, the selection label, the zoom label, the zoom and
    // edit-status pictures (from ilstZoomStatus) and the progress bar.
    TPanel* Statusbar = nullptr;
    TImage* imgEditStatus = nullptr;
    TLabel* lblfile = nullptr;
    TLabel* lblselected = nullptr;
    TProgressBar* pbrload = nullptr;
    TLabel* lblzoom = nullptr;
    TImage* imgZoomStatus = nullptr;
    TImageList* ilstZoomStatus = nullptr;
    // The progress forms while they are shown.
    TdlgProgress* dlgProgress = nullptr;
    Tdlginsertinfo* dlginsertinfo = nullptr;

    // ---- State -----------------------------------------------------------------------------
    TLumoraSettings Settings;
    std::string ProgramFolder;  // each with a trailing "/"
    std::string DataFolder;
    std::string WorkFolder;
    TMainState State;
    bool FirstShowPending = true;
    bool StartupIncomplete = true;
    bool DoResetRequested = false;
    bool SuppressChangeEvents = false;
    // The stored version differed from this one: the first run of this version.
    bool FirstRun = true;
    // Temporary files to delete (made by start-up).
    TStringList* TempFileList = nullptr;
    // The descriptions file ("" when descriptions are off).
    std::string DescriptionsFile;
    // The browse mode in force (0 before the first) and the focused file kept per mode.
    Integer Mode = 0;
    std::array<Integer, 5> ModePosition{-1, -1, -1, -1, -1};
    TPoint DragStartPoint{-1, -1};
    // The drag sources (the file list's, the tree's) and the drop targets.
    TDropFileSource* DropSource1 = nullptr;
    TDropFileSource* DropDirSource = nullptr;
    TDropFileTarget* DropGridControl = nullptr;
    TDropFileTarget* DrpDirectory = nullptr;
    TDropFileTarget* DrpForm = nullptr;
    // The folder under the press in the tree (the folder a drag of the tree takes).
    std::string DirTreeDragFolder;
    // Where the caches keep their files, and the icon shown for files without a thumbnail.
    std::string CacheFolder;
    std::string PermanentThumbFolder;
    std::string MissingIconFile;
    bool FullScreen = false;
    // The file shown in the viewer, the type filter's entries and the one last applied, and
    // whether the folder table waits for the tree's folder to be listed.
    TFileRecord CurrentFile;
    std::vector<TTypeFilterEntry> FilterEntries;
    Integer LastFilterIndex = -1;
    bool FolderListingStale = false;
    // What the last selection status allows the navigation buttons.
    TNavigationEnabled Navigation;

    // ---- The viewer (main_window_view.cpp; zoom, fit and full screen main_window_zoom.cpp;
    // the keys main_window_keys.cpp) ----------------------------------------------------------
    // The image view with its I/O and processing components, the host panel of the rich-text
    // view and the view itself, built by BuildViewer.
    TImagoView* imgimage = nullptr;
    // What the view says in its middle when the reader of the shown file refused its picture:
    // that it could not be read and why (hidden otherwise).
    TLabel* lblLoadFailure = nullptr;
    TImagoIO* imgimageio = nullptr;
    TImagoProc* imgimageproc = nullptr;
    TPanel* RTFShowPanel = nullptr;
    TRichEdit* RTFPanel = nullptr;
    // The web panel: local pages, text and pictures.
    TShowHTML* ShowWeb = nullptr;
    // The viewer's context menu with its zoom item, the zoom status menu with its zoom item and
    // the drop-down menus of the zoom buttons.
    TPopupMenu* popWindow = nullptr;
    TMenuItem* pukZoom = nullptr;
    TPopupMenu* popStretch = nullptr;
    TMenuItem* puzoom = nullptr;
    TPopupMenu* popZoomIn = nullptr;
    TPopupMenu* popZoomOut = nullptr;
    // The viewer's actions: full screen, zoom (a submenu only), fit, wrap, the six mouse modes
    // (exactly one checked) and showing the selection.
    TAction* actFullScreen = nullptr;
    TAction* actZoom = nullptr;
    TAction* actShrinkToFit = nullptr;
    TAction* actStretchToFit = nullptr;
    TAction* actWrapText = nullptr;
    TAction* actImageDragger = nullptr;
    TAction* actZoomSelect = nullptr;
    TAction* actSelectRect = nullptr;
    TAction* actSelectPolygon = nullptr;
    TAction* actSelectOval = nullptr;
    TAction* actMagicSelect = nullptr;
    TAction* actShowSelection = nullptr;
    void BuildViewer();

    // The content control shown: 2 media panel, 3 rich text, 1 multishow, 4 web, else 0 image.
    Integer DisplayMode();
    // Makes Control fill its parent, visible and in front.
    void ShowPanel(TControl* Control);
    // The zoom code shown: -5 fit, -4 stretch only, -3 shrink only, -1 default size, else a
    // percentage.
    Integer CurrentZoom = -1;
    // One zoom step in or out from CurrentZoom (a fit code starts from the view's zoom).
    void ZoomInOut(bool ZoomIn);
    // Switches fitting off and shows the image at Zoom percent.
    void DoZoom(Integer Zoom);
    // Applies CurrentZoom to what is shown, with the label and the status picture.
    void updatedisplaysize();
    void updatezoombuttons();
    void SetZoomStatusImage();
    // The view's zoom, or -1 for a kind that has none.
    Integer GetCurrentZoom();
    void setzoomproperties();
    // The zoom items (10 % to 400 %, then "Custom..") of Menu, Current checked.
    void GenerateZoomMenuItems(TMenuItem* Menu, Integer Current);
    void mkZoomClick(TObject* Sender);
    // The custom zoom form at Value: the value chosen with OK, else -1 (0 for no number).
    Integer AskCustomZoom(Integer Value);
    void popStretchPopup(TObject* Sender);
    void popWindowPopup(TObject* Sender);
    void actStretchToFitExecute(TObject* Sender);
    void actShrinkToFitExecute(TObject* Sender);
    void actWrapTextExecute(TObject* Sender);
    // The zoom buttons of the main bar: a step in or out, with Ctrl the fit toggle.
    void btnzoominClick(TObject* Sender);
    void btnzoomoutClick(TObject* Sender);
    void actFullScreenExecute(TObject* Sender);
    // Everything but the viewer hidden (full screen without the toolbars), or shown again.
    void SetHideAll(bool Hide);
    bool HideAll = false;
    // The window's bounds when full screen was entered (a maximized window's bounds before it was
    // maximized), and whether it was maximized: it is maximized again when full screen ends.
    TRect BoundsBeforeFullScreen;
    bool MaximizedBeforeFullScreen = false;
    // The file view or folder tree that had the keyboard when full screen hid it (nullptr when
    // none of them had it): it has it again when full screen ends.
    TWinControl* FocusBeforeFullScreen = nullptr;
    // The mouse is in the top or the bottom band of the viewer (the flyover toolbars follow).
    bool FlyoverTop = false;
    bool FlyoverBottom = false;
    void ImageDblClick(TObject* Sender);
    void imgimageMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    void imgimageMouseMove(TObject* Sender, TShiftState Shift, Integer X, Integer Y);
    // The six mouse modes: Sender becomes the checked one (null keeps the checked one).
    void actImageDraggerExecute(TObject* Sender);
    void actShowSelectionExecute(TObject* Sender);
    void FormMouseWheel(TObject* Sender, TShiftState Shift, Integer WheelDelta, TPoint MousePos, bool& Handled);
    // The image view's background: Colour, or the view's own when Colour is 0 (not overridden).
    void SetImageBackground(TColor Colour);
    TColor ImageViewBackground = clBtnFace;
    // The keys: navigation keys go to the file list on the way down, commands run on the way up,
    // typed digits scroll the image.
    void FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
    void FormKeyUp(TObject* Sender, Word& Key, TShiftState Shift);
    void FormKeyPress(TObject* Sender, Char& Key);
    // Every key going down in the window, shortcuts included: the modifiers it went down with.
    // Its release counts them as held, so Ctrl+A with Ctrl let go first is never A.
    void NoteKeyDown(const TMessage& Message);
    TModifiersAtPress ModifiersAtPress;
    void ScrollImageBy(Integer DX, Integer DY);
    // The text view is shown and has the focus.
    bool IsTextViewFocused();
    // The views with the place each is for the keys (app/key_rules.h): the folder tree, the file
    // list, the thumbnails, the text view, and the controls the viewer shows its files in.
    struct TViewControl {
        TKeyPlace Place;
        TWinControl* Control;
    };
    std::vector<TViewControl> ViewControls();
    // Where Control is for the keys: in one of the views (View, which holds it), or elsewhere (a
    // tool window's control, docked or floating, a toolbar's, a panel's, a text box); and where
    // the keyboard is now.
    TKeyPlace KeyPlaceOf(TWinControl* Control, TWinControl** View = nullptr);
    TKeyPlace KeyPlace();
    // The window's shortcuts take the editing keys and Escape only where app/key_rules.h says.
    bool ShortCutsTakeKeyOf(TWinControl* Control, Word Key, TShiftState Shift) override;
    // A press in a view gives that view the keyboard, whatever it shows.
    TWinControl* KeyboardForPress(TWinControl* Clicked) override;
    // The view that shows the files takes the keyboard (the thumbnails where they show, else the
    // list), as at a start and when a file is handed over.
    void GiveKeyboardToFileView();
    // The view the user last clicked or typed in: the commands on "the current file or folder"
    // (delete, rename, information, the move and copy keys) act on the folder tree's folder while
    // it is the folder tree, in the folders mode.
    TKeyPlace LastView = TKeyPlace::FileList;
    // A press in the viewer gave it the keyboard, and the user has not put the keyboard anywhere
    // else since: whatever the viewer shows next takes it (FollowViewerWithKeyboard).
    bool KeyboardWithViewer = false;
    // Gives the keyboard to the control that shows the file now (Shown) while KeyboardWithViewer
    // holds: a text, which keeps its keys, leaves it with the view that shows the files, so that
    // the keys go on moving through them.
    void FollowViewerWithKeyboard(TControl* Shown);
    bool FolderTreeIsCurrent();
    // Escape in a tool window docked in the window gives the keyboard back to the view last used,
    // as a floating one's does; true when it did.
    bool ToolWindowEscape(const TMessage& Message);
    // The navigation buttons the keys and the wheel press: the one asked for is kept in
    // FileButtonAsked while btnFirstFileClick runs with no sender.
    enum TFileButton { fbFirst, fbPrevious, fbRandom, fbNext, fbLast };
    TFileButton FileButtonAsked = fbNext;
    // The move choice the move-copy command takes from the last X or C key (copy until then), and
    // whether a key runs it now.
    bool MoveCopyIsMove = false;
    bool MoveCopyByKey = false;
    void FileButtonClick(TFileButton Button);
    // Runs a single-key command; true when it took the key for itself (nothing else acts on it).
    bool RunSingleKey(TKeyCommand Command);

    // ---- The slideshow, the multishow and GIF animation (main_window_slideshow.cpp) ------------
    // The multi-image view of the multishow with its own I/O component, the slideshow name label,
    // the two one-shot timers, the delay controls (on a panel of their own until the slideshow
    // toolbar takes them), the actions and the buttons, built by BuildSlideshowControls.
    TImagoMView* imgMultiView = nullptr;
    TImagoIO* imgMultiViewIO = nullptr;
    TLabel* lblssname = nullptr;
    TTimer* slideshowtimer = nullptr;
    TTimer* GIFTimer = nullptr;
    TPanel* pnlSlideshowDelay = nullptr;
    TTrackBar* DelayTrack = nullptr;
    TEdit* DelayEdit = nullptr;
    TAction* actSlideshow = nullptr;
    TAction* actMultishow = nullptr;
    TAction* actSSForward = nullptr;
    TAction* actSSBackward = nullptr;
    TAction* actSSRandom = nullptr;
    TAction* actSSLoop = nullptr;
    // The first, previous, random, next and last file buttons, and the slideshow and multishow
    // buttons (Ctrl held while pressing them resets the slideshow options first).
    TToolbarButtonX* btnFirstFile = nullptr;
    TToolbarButtonX* btnPreviousFile = nullptr;
    TToolbarButtonX* btnRandomFile = nullptr;
    TToolbarButtonX* btnNextFile = nullptr;
    TToolbarButtonX* btnLastFile = nullptr;
    TToolbarButtonX* btnShowSlideshow = nullptr;
    TToolbarButtonX* btnMultishow = nullptr;
    void BuildSlideshowControls();
    bool MultishowMode = false;
    // The grid is laid out again before the next cell; the next cell to fill, from 0.
    bool MultishowLayoutPending = false;
    Integer MultishowCell = 0;
    bool WasNotFullScreen = false;
    // The shown GIF's frame and frame count.
    Integer GIFFrameIndex = 0;
    Integer GIFFrameCount = 0;
    // The shown GIF's frames drawn on its logical screen, where nothing and transparent frames
    // show the view's background.
    std::unique_ptr<TGIFAnimation> GIFAnimation;
    bool MultishowActive() const { return State.SlideshowActive && MultishowMode; }
    // Starts or stops the slideshow (or multishow, after MultishowMode). Starting needs files;
    // the first step runs at once unless a file is loading.
    void ActivateSlideshow(bool On);
    // The one-shot slideshow timer: whether it runs, and switching it on (the idle turn does
    // once a file is shown, so the delay runs from the end of each load).
    bool SlideshowTimerEnabled() const;
    void EnableSlideshowTimer();
    void actSlideshowExecute(TObject* Sender);
    // One step of the slideshow: the next file of the order is loaded, or the slideshow stops
    // after the last one when it does not loop.
    void slideshowtimerTimer(TObject* Sender);
    // The order follows the action: forward, backward or random.
    void actSSBackwardExecute(TObject* Sender);
    void ActivateSSLoop(bool On);
    void actSSLoopExecute(TObject* Sender);
    void btnShowSlideshowMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    // Lays the multishow grid out again, empty; the next image goes into the first cell.
    void MultiSSUpate();
    void hidemultiss();
    // Loads the current file into the next multishow cell, wrapping after the last.
    void LoadMultiShow();
    // Schedules the next GIF frame after the shown frame's delay (GIFFrameInterval).
    void setnextGIFDELAY();
    void GIFTimerTimer(TObject* Sender);
    // Loads the picture of frame Index of the shown animated GIF into the view, its transparent
    // parts in the view's background colour; false when the file no longer holds the frame.
    bool LoadGIFFrame(Integer Index);
    // The first, previous, random, next and last file buttons (Sender tells which).
    void btnFirstFileClick(TObject* Sender);
    // The delay text and the slideshow timer's interval follow the delay bar.
    void DelayTrackChange(TObject* Sender);
    // The slideshow order, delay and loop settings: applied when read, taken back before written.
    void ApplySlideshowSettings();
    void CollectSlideshowSettings();

    // ---- File operations (main_window_file_ops.cpp) ------------------------------------------
    // The folder tree's menu (the folder commands of the folder chooser on DirTree).
    TPopupMenu* PopDir = nullptr;
    // Gives the folder chooser and the move and rename dialogs the window's services
    // (FileOpsWindow()) and the folder tree its menu; the program calls it once the chooser exists.
    void InstallFileOpsWindow();
    // Gives the export tools (the HTML index wizard, thumbnail sheets, the file list) the window's
    // services (ExportWindow()).
    void InstallExportWindow();
    // True when Flag is set and a file is current; otherwise the error beep and "You have not
    // selected any files!".
    bool checkhasselection(bool Flag);
    // The full names of the selected files, or the current file's alone when CurrentWhenSingle is
    // set and at most one is selected or full screen is on.
    void SelectionToStringList(TStrings* List, bool CurrentWhenSingle);
    // Opens an address in the browser; failures are swallowed.
    void LaunchBrowser(const std::string& Address);
    // Forgets the file's thumbnails and repaints the file list.
    void UpdateCurrentThumbnail(const std::string& FullName);
    // Asks for a name and makes that folder in Folder; true when it was made.
    bool createnewdir(const std::string& Folder);
    // The record of a grid node (with HasFalseExtension, the database values -1); a missing node
    // clears it and answers false. NodeToFileRecord is the same for the dialogs.
    bool SetFileRecordByNode(TFileRecord& Rec, TgxTreeListNode* Node);
    void NodeToFileRecord(TgxTreeListNode* Node, TFileRecord& Rec) { SetFileRecordByNode(Rec, Node); }
    // The record of a file name: names, folder, kind, HasFalseExtension; FileID, PathID and
    // StorageMethod -1 with DatabaseValues, else -5. KeyID and OriginalExtension stay.
    void SetFileRecordByFileName(TFileRecord& Rec, const std::string& FileName, bool DatabaseValues);
    void FilenameToFileRecord(const std::string& FileName, bool DatabaseValues, TFileRecord& Rec);
    // Whether the name's extension is a false one (false when Skip).
    bool IsFileFalseExt(bool Skip, const std::string& FileName);
    // The input form: the answer, or CancelValue unless OK (MaxLength -1: several lines as comma
    // text).
    std::string VelInputDialog(const std::string& Caption, const std::string& Prompt, const std::string& Initial,
                               const std::string& CancelValue, Integer MaxLength);
    std::string VelSpecialInputDialog(const std::string& Caption, const std::string& Prompt, const std::string& Initial,
                                      const std::string& CancelValue, Integer MaxLength,
                                      const std::string& CheckCaption, bool InitialCheck, bool& Checked);
    // The commands: Delete (Del), Delete Permanently (Shift+Del), Rename (F2), Move/Copy (X, C),
    // Open in Editor (Ctrl+E) and the File menu's new folder.
    void actDeleteExecute(TObject* Sender);
    void actDeleteNoRecycleExecute(TObject* Sender);
    void actRenameExecute(TObject* Sender);
    void actMoveCopyExecute(TObject* Sender);
    void actLaunchFileExecute(TObject* Sender);
    void mkNewDirectoryClick(TObject* Sender);
    // Deletes one file (asking first with Ask) and its description, row or bookmark and
    // permanent thumbnail; true when the file is gone.
    bool DeleteFileRecord(const TFileRecord& Rec, bool Ask);
    // The quick move: now, or on a free idle turn while the window is busy. With a folder the
    // selected files go there; without one the move and copy dialog asks.
    void dodelayedspecialmove(bool Move, const std::string& Folder);
    void dospecialmove(bool Move, const std::string& Folder);
    // What follows a file that was moved, copied or renamed: description, row or bookmark and
    // permanent thumbnail.
    bool FileTransferred(const TFileRecord& Rec, const std::string& NewName, bool Move, bool TransferDescription);
    bool FileRenamed(const TFileRecord& Rec, const std::string& NewName, bool NameWasFree);
    // What follows any file that was renamed or moved, in every mode: its bookmarks in every
    // list, open or not, and the lists in the box when it is one of them.
    void FileMoved(const std::string& OldName, const std::string& NewName);
    // What follows a folder that was renamed or moved: the descriptions, the rows and the
    // permanent thumbnails of the files inside, every list the program keeps (the bookmark lists,
    // open or not, the bookmark-file list, the favourite and recent folders), the folder listed
    // and the shown file.
    void FolderMoved(const std::string& OldFolder, const std::string& NewFolder);
    // The moves the journals of runs that ended recorded (catalogue/move_journal.h): what
    // follows each file or folder that moved is completed, and each journal goes once that is
    // stored; then this run's journal is kept in the data folder.
    void CompleteJournaledMoves();
    // The folder listed is gone (deleted or unmounted by another program): the list empties and
    // says so; true when it was.
    bool CheckListedFolder();
    // ---- The media panel, the mixer and video frames (main_window_media.cpp) ----------------
    // The media panel in the viewer, the system's mixer, the multimedia bar's position bar,
    // position and status labels and volume bar, and the mixer window's sliders, labels and mute
    // button (on pnlMixer; lblNoMixer instead when the system has no mixer).
    TMMDisplay* MMPanel = nullptr;
    TMidiMixer* MidiMixer1 = nullptr;
    TTrackBar* trkmm = nullptr;
    TLabel* lblpos = nullptr;
    TLabel* lblmmstatus = nullptr;
    TTrackBar* trkVol = nullptr;
    TPanel* pnlMixer = nullptr;
    TTrackBar* tbGVolume = nullptr;
    TTrackBar* tbGPan = nullptr;
    TTrackBar* tbTreble = nullptr;
    TTrackBar* tbBass = nullptr;
    TLabel* lblVolume = nullptr;
    TLabel* lblPan = nullptr;
    TLabel* lblTreble = nullptr;
    TLabel* lblBass = nullptr;
    TLabel* lblNoMixer = nullptr;
    TToolbarButtonX* btnGMute = nullptr;
    // Made after the viewer (the panel, the mixer, the bar's controls), and once the actions and
    // the tool windows exist (the handlers and the mixer window's contents).
    void BuildMediaControls();
    void BindMediaControls();
    void MMPanelStatusChanged(TObject* Sender);
    void MMPanelPositionChanged(TObject* Sender, const std::string& Status);
    void MMPanelTrackEnded(TObject* Sender);
    void actMMPlayExecute(TObject* Sender);
    void actMMPauseExecute(TObject* Sender);
    void actMMStopExecute(TObject* Sender);
    void actMMRewindExecute(TObject* Sender);
    void actMMFFExecute(TObject* Sender);
    void actMMLoopExecute(TObject* Sender);
    void trkMMChange(TObject* Sender);
    void actMixerExecute(TObject* Sender);
    void actMuteExecute(TObject* Sender);
    void actVolume(TObject* Sender);
    void MMUpdate(TObject* Sender);
    void tbGPanChange(TObject* Sender);
    void tbTrebleChange(TObject* Sender);
    void tbBassChange(TObject* Sender);
    // Treble or bass: the control takes the bar's maximum less its position on both channels.
    void WriteToneControl(Integer Control, TTrackBar* Bar);
    void MidiMixer1ControlChange(TObject* Sender, Integer Control);
    // The frame shown, to the clipboard, to the current file's thumbnail and to the printer;
    // each pauses the panel first. A frame that cannot be captured is told.
    void actCopyVideoFrameExecute(TObject* Sender);
    // "Capture Video Frame to File": the frame through the bitmap save prompt ("videocap.jpg" in
    // the current folder).
    void mkCaptureVideotoFileClick(TObject* Sender);
    void mkCaptureVideotoThumbClick(TObject* Sender);
    void PrintVideoFrame();
    bool CaptureVideoFrame(TBitmap* Bitmap);
    void FlashApplicationBeforeCapture();
    // The main bar's stop button: with Ctrl the display is reset, otherwise a running load is
    // cancelled or, idle, the current file is shown again; the slideshow stops.
    void btnstopMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    // A "win.ini" in the Windows folder without an "MCI Extensions" section gets one listing the
    // extensions the system's media engine decodes (the formats dialog reads it).
    void ExpandMediaFormatSupport();
    // That "win.ini".
    std::string MediaListFile();
    // The media panel shows a picture; play or pause is checked.
    bool MediaHasPicture();
    bool MediaPlayingOrPaused();
    // What plays holds still while a hint is read: pauses the media playing (true when it did),
    // and lets it go on from there (Held: what HoldMedia answered).
    bool HoldMedia();
    void ReleaseMedia(bool Held);

    // ---- Bookmark lists (main_window_bookmarks.cpp) -----------------------------------------
    // The bookmarks page: the "Bookmark File" box with `cmbBookmarkFile` (owner-drawn; full paths
    // of lists, most recently chosen first, the current list normally first; the placeholders
    // "<Default Bookmark File>" and "<New Bookmark File>") and its "File.." button with the popup,
    // and the "Bookmark Functions" box.
    TGroupBox* GrpBookmarkFile = nullptr;
    TGroupBox* GroupBox2 = nullptr;
    TButton* btnBookmarkfile = nullptr;
    TButton* bkmkup = nullptr;
    TButton* bkmkdown = nullptr;
    TButton* btnremovebkmk = nullptr;
    TButton* btnupdatebkmk = nullptr;
    TButton* btnclearall = nullptr;
    TPopupMenu* PopBookmarkFile = nullptr;
    TMenuItem *mkSaveBookmarkfile = nullptr, *mkSaveBookmarkFileAs = nullptr, *OpenBookmarkFile1 = nullptr,
              *mkMergeBookmarkFile = nullptr, *mkDeleteBookmarkfile = nullptr;
    TSaveDialog* dlgSaveBookmarkFile = nullptr;
    TOpenDialog* dlgOpenBookmarkFile = nullptr;
    // The list with unsaved changes ("" when nothing changed).
    std::string ChangedBookmarkList;
    // With the viewer windows: the file a form shows when it is one (false for other forms);
    // they bind actAddAllToBookmarks to actAddAllToBookmarksExecute.
    std::function<bool(TCustomForm* Form, TFileRecord& Rec)> SecondaryWindowFile;
    void BuildBookmarkControls();
    // True records the current list as changed, false clears the changed state.
    void SetBookmarkFileChanged(bool Changed);
    // The file of the box's chosen item (the default list for its placeholder; the new-list
    // placeholder as it is).
    std::string GetCurrentBookmarkListFilename();
    // File becomes the chosen first item (without a change event).
    void AddtoBookmarkListAndPosition(const std::string& File);
    // The file or folder OldPath is now NewPath: the lists in the box that were it or lay inside
    // it take their new names (the caller writes the box's list), and every list's file (the open
    // one's too) names the file, or the files that were inside, by the new names; a list file that
    // cannot be written says so. True when the box changed.
    bool BookmarkListsFollowPath(const std::string& OldPath, const std::string& NewPath, bool Folder);
    // The shown bookmark's file is gone (Error: what opening it gave): unless it is only out of
    // reach (a drive not mounted, a folder not readable) or the user kept it before, removing
    // the bookmark is offered on a free idle turn.
    void NoteMissingBookmark(const TFileRecord& Rec, int Error);
    bool MissingBookmarkDue();
    void OfferToRemoveMissingBookmark();
    // Opens a list: first in the box, then switched to; false when the user kept the shown
    // changed file (nothing changed then).
    bool LoadBookmarkFile(const std::string& FileName);
    // Offers to save a changed list; true when the caller may go on.
    bool PromptToSaveBookmarkFileChanges();
    // In bookmarks mode the shown file goes, or is loaded again, with the list's rows: a changed
    // one is offered for saving first; false when the user cancels.
    bool ShownBookmarkMayLeave();
    // True when saved; "<New Bookmark File>" goes to SaveBookmarkFileAs (false).
    bool SaveBookmarkfile(const std::string& File);
    // The save dialog (a new list proposes "BookmarkFile.bkmk", numbered when taken, in the data
    // folder) and the overwrite protocol; true when saved.
    bool SaveBookmarkFileAs(const std::string& File);
    // Dropped paths become bookmarks before the row TargetKeyID (folders are refused).
    void DoBookmarksStrings(TStrings* Files, Integer TargetKeyID);
    void cmbBookmarkFileChange(TObject* Sender);
    void cmbBookmarkFileDrawItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State);
    void btnBookmarkfileClick(TObject* Sender);
    void PopBookmarkFilePopup(TObject* Sender);
    void mkSaveBookmarkfileClick(TObject* Sender);
    void mkSaveBookmarkFileAsClick(TObject* Sender);
    void actNewBookmarkFileExecute(TObject* Sender);
    void OpenBookmarkFile1Click(TObject* Sender);
    void mkMergeBookmarkFileClick(TObject* Sender);
    void mkDeleteBookmarkfileClick(TObject* Sender);
    void actBookmarkExecute(TObject* Sender);
    void actRemoveBookmarkExecute(TObject* Sender);
    // Up and down, by Sender.
    void actBookmarkUpExecute(TObject* Sender);
    void btnupdatebkmkClick(TObject* Sender);
    void btnclearallClick(TObject* Sender);
    void actAddAllToBookmarksExecute(TObject* Sender);
    // Deletes a list file the way the user's files are deleted; true when it is gone.
    bool DeleteListFile(const std::string& FileName);

    // ---- Lists kept between runs (main_window_kept_lists.cpp) -----------------------------
    // A change of a list of KeptLists() (app/kept_list_rules.h) that is written at once marks
    // it (KeptListChanged); KeptListTimer, started by the first mark, writes every marked list
    // through SaveKeptList within KeptListSaveDelay. One that cannot be written stays marked (the
    // next change or the close tries again) and is told once on a free idle turn, by its name.
    TTimer* KeptListTimer = nullptr;
    std::set<TKeptList> KeptListsChanged;
    std::set<TKeptList> KeptListsFailing;
    std::vector<std::pair<TKeptList, TFileFailure>> KeptListFailuresToTell;
    // The settings as this copy read them from the store or wrote them there last, and the
    // default bookmark list as it read or wrote it last: what a write merges its changes from.
    TLumoraSettings SettingsAsStored;
    std::vector<std::string> DefaultBookmarksAsRead;
    void BuildKeptListTimer();
    void KeptListChanged(TKeptList List);
    // The timer's work: every marked list written (none while start-up is incomplete).
    void SaveChangedKeptLists();
    // Writes List now: false, with its file and the cause in Failure, when it could not.
    bool SaveKeptList(TKeptList List, TFileFailure& Failure);
    // "bkmks.lst" from the box, and the default bookmark list from the bookmarks table while it
    // is the list open and changed (its changed state then cleared); each false when its file
    // could not be written, and silent.
    bool SaveBookmarkFileList();
    bool SaveDefaultBookmarkList();
    bool KeptListFailureDue();
    void TellKeptListFailures();
    // Saved on close and when files move: the lists KeptLists() marks AtClose, each with its own
    // guard. Answers those that could not be written, with their files and causes.
    std::vector<std::pair<TKeptList, TFileFailure>> SaveDataFolderLists();

    // ---- Descriptions (main_window_descriptions.cpp) ---------------------------------------
    // One description for the shown file (fewer than two selected, or full screen) or for every
    // selected file, written once at the end: Memo's lines when Memo is given, else Text (an
    // empty one deletes). A refused store stops a text's loop. The current file's description is
    // read again afterwards; false when something was not stored.
    bool AssignDescriptionToSelection(const std::string& Text, TCustomMemo* Memo);
    // The "Description" tool window: the memo of the current file's description, "Set All" with
    // its drop-down PopDescChange (the displayed file only, all selected files, and an append
    // item that is never shown) and "Clear". Built once the actions and the tool windows exist.
    TMemo* memDescription = nullptr;
    TToolbarButtonX* btnChangeDescription = nullptr;
    TToolbarButtonX* btnClearDescription = nullptr;
    TPopupMenu* PopDescChange = nullptr;
    TMenuItem *pukChangeCurrentDescription = nullptr, *ChangeDescription = nullptr, *pukAppendDescription = nullptr;
    // Set by an edit of the memo, cleared when the description is stored or read: a changed
    // description is stored for the shown file (StoreChangedDescription).
    bool DescriptionChanged = false;
    void BuildDescriptionWindow();
    void memDescriptionChange(TObject* Sender);
    void PopDescChangePopup(TObject* Sender);
    // "Set All", its drop-down items and "Clear": the memo's text (Clear: none) for the displayed
    // file or the selection (description_rules.h); Clear asks with several files selected, and
    // its Cancel keeps the description.
    void btnChangeDescriptionClick(TObject* Sender);

    // ---- File information (main_window_file_info.cpp) --------------------------------------
    // "File Information..": the folder's properties when the folder tree has the focus in folders
    // mode, else the file information dialog on the current file (or, with several selected
    // outside full screen, on the selection); the description is read again afterwards.
    void actFileInfoExecute(TObject* Sender);
    // The file information dialog on Rec with the facts of the controls that show it (any may be
    // null), or on the selection; Rec takes back a new name the dialog gave the file.
    void ShowFileInformation(TFileRecord& Rec, TImagoIO* IO, TMMDisplay* Media, TRichEdit* RichText,
                             TShowHTML* Web, bool SeveralFiles);
    // The dialog's name, information lines (description_rules.h) and description.
    void BuildFileInfoText(TdlgFileInfo* Dialog, const TFileRecord& Rec, TImagoIO* IO, TMMDisplay* Media,
                           TRichEdit* RichText);

    // ---- Favourite, recent and quick-move folders (main_window_folders.cpp) ------------------
    // The "Quick Move/Copy" tool window: the tree `trvQuickMove` (sorted by text) with the roots
    // "Favourite Directories" (the favourite list is nothing but its children), "Recent
    // Directories" (mirroring RecentDirectories) and "Browse..", the move or copy choice and the
    // tree's popup.
    TPanel* pnlQuickMove = nullptr;
    TTreeView* trvQuickMove = nullptr;
    TRadioButton* rdbMove = nullptr;
    TRadioButton* rdbCopy = nullptr;
    TPopupMenu* popQuickMove = nullptr;
    TMenuItem* mkSelectDirectory = nullptr;
    TMenuItem* mkRemoveDirectory = nullptr;
    // The folder page's "Go to.." and "Add Dir" buttons (with the help cursor until warning 3
    // was seen) and the "Go to.." popup.
    TPanel* pnlFavouriteButtons = nullptr;
    TButton* btnShowFavDir = nullptr;
    TButton* btnAddFavDir = nullptr;
    TPopupMenu* popfavdir = nullptr;
    // The recent destination folders, most recent first, and the one added last.
    std::vector<std::string> RecentDirectories;
    std::string LastRecentDestination;
    // The favourites and recent destinations as last read from their files: another copy of the
    // program (of another name, say) may write the files meanwhile, so what is saved is what the
    // files hold then with this copy's changes since (app/folder_list_rules.h).
    std::vector<std::string> FavouritesAsRead, RecentDirectoriesAsRead;
    // The bookmark-file list as last read from "bkmks.lst" or written there, for the same merge.
    std::vector<std::string> BookmarkFilesAsRead;
    // Warning 3 was shown through a favourites button in this run.
    bool FavouritesHelpShown = false;
    void BuildFolderListControls();
    // The tree and the recent list from "favdir.txt" and "dirs.lst" (missing files: empty lists).
    void ReloadFavouriteAndRecentDirectories();
    // Both lists written, then read again.
    void RebuildFavouriteAndRecentDirectories();
    // "favdir.txt" from the tree, "dirs.lst" from the recent list (each merged into what the file
    // holds now) and "recent.lst" from the re-open menu; each false when its file could not be
    // written, and silent.
    bool SaveFavouriteDirs();
    bool SaveRecentDirectories();
    bool SaveRecentList();
    // An empty folder or one already a favourite (compared exactly) is not added.
    void AddDirectoryToFavourites(const std::string& Folder);
    // From the favourites, and from the recent destinations when it is one.
    void RemoveDirectoryFromFavourites(const std::string& Folder);
    // Folder becomes the most recent destination (at most 15 are kept).
    void AddToRecentDestinationDirectories(const std::string& Folder);
    // The folder OldFolder is now NewFolder: the favourite and recent folders that were it or lay
    // inside it take their new names (the caller writes the lists). True when a list changed.
    bool FolderListsFollowFolder(const std::string& OldFolder, const std::string& NewFolder);
    // Fills Menu with the favourite folders (or a line saying there are none) and a submenu of
    // the recent ones; each item's hint is its folder, which a click hands to Chosen.
    void AddDirstoPopup(TMenuItem* Menu, const std::function<void(const std::string& Folder)>& Chosen);
    // A quick-move node's folder: "" for none and for the roots; "Browse.." only WithBrowse.
    std::string GetDirectoryFromNode(TTreeNode* Node, bool WithBrowse);
    std::string GetDirectoryFromShellNode(TTreeNode* Node);
    // The folder of the last press in the folder tree or the quick-move tree (the folder
    // chooser keeps it), else Default.
    std::string GetClickedDirectory(const std::string& Default);
    TTreeNode* QuickMoveRoot(const std::string& Text);
    // Tree gets the quick-move tree's nodes.
    void CopyQuickMoveTree(TTreeView* Tree);
    // A favourites button still showing the help cursor shows warning 3 instead of working
    // (false), once in a run.
    bool FavouriteButtonHelp(TButton* Button);
    void FavouriteButtonMouseMove(TButton* Button);
    void btnShowFavDirClick(TObject* Sender);
    void popfavdirPopup(TObject* Sender);
    void favdironclick(const std::string& Folder);
    void favdirUpdateonclick(TObject* Sender);
    void favdirClearonclick(TObject* Sender);
    void btnAddFavDirClick(TObject* Sender);
    void trvQuickMoveMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    void popQuickMovePopup(TObject* Sender);
    void mkRemoveDirectoryClick(TObject* Sender);
    void trvQuickMoveDblClick(TObject* Sender);

    // ---- Secondary viewer windows (main_window_viewer_windows.cpp; the window app/new_window.h,
    // the rules app/viewer_window_rules.h) -------------------------------------------------------
    // The form-list position from which "previous window" goes on.
    Integer WindowCycleIndex = 1;
    // A command or a menu item found by name gets Handler as its work (the item is shown).
    void BindCommand(TAction* Action, void (TfrmMain::*Handler)(TObject*));
    void BindMenuItem(const char* Name, void (TfrmMain::*Handler)(TObject*));
    // The submenus whose entries got their work show again.
    void ShowBuiltSubmenus();
    // Actions without work yet hold no key (a hidden command must not take a key from the focused
    // control); their keys come back once they get an OnExecute.
    void HoldUnbuiltCommands();
    // The commands get their work: the window commands, the Window menu, the two thumbnail items.
    void BindViewerWindowCommands();
    // Opens the current file in a viewer window, or brings forward the one that shows it.
    void actNewWindowExecute(TObject* Sender);
    // Brings Form forward (restored when minimised); with Skip a form window cycling skips is
    // refused (false).
    bool DisplayForm(TCustomForm* Form, bool Skip);
    void showmainwindow();
    // W: the form activated longest ago; the viewer windows' next, previous and random window.
    void nextwindow();
    void nextimagewindow(bool Forward);
    void randomimagewindow();
    // Asks every other window to close (a loading viewer cancels its load instead); a second
    // pass on the next idle turn closes what the first one left.
    void CloseAllSecondaryWindows();
    // The I/O component of the picture shown when it is FileName's picture as a load of the file
    // gives it now (an image loaded whole, first page or frame, unchanged since, from the file as
    // it stands), so that a viewer window shows it without decoding the file again; else null.
    TImagoIO* SharablePicture(const std::string& FileName);
    // Reads the text file FileName into View (rich for a .DOC or .RTF file, else plain), the
    // main window's and the viewer windows' alike: a large file on a worker while the loop turns,
    // abandoned once Go answers false or the program ends (false then; View keeps its text).
    // Raises what the read raises.
    bool LoadTextInto(TRichEdit* View, const std::string& FileName, const std::function<bool()>& Go);
    // The viewer windows showing the file or folder OldPath (or a file inside it) name their
    // files by the new names.
    void ViewerWindowsFollowPath(const std::string& OldPath, const std::string& NewPath);
    void minimizeAll();
    void mnuWindowsClick(TObject* Sender);
    void windowitemonclick(TObject* Sender);
    // "Use Selection As Thumbnail" and "Add Custom Thumbnail to File": the current file's
    // permanent thumbnail.
    void mkSelAsThumbClick(TObject* Sender);
    void AddCustomTHumbnailtoFile1Click(TObject* Sender);

    // ---- Image editing and saving (main_window_image_edit.cpp; the rules app/image_edit_rules.h,
    // the dialogs in dialogs/) -------------------------------------------------------------------
    // The image save dialog with preview.
    TSaveImagoDialog* imgSaveDialog = nullptr;
    // The Image and Edit menus' image commands, Save and Save as get their work.
    void BindImageEditingCommands();
    // Title ("" for "Please choose a filename"), the filter of the writable types, and with a
    // default name that name and the filter entry of its extension.
    void SetieSaveDialogDefaults(TSaveImagoDialog* Dialog, const std::string& Title, const std::string& DefaultName);
    // Asks for a name for IO's image (the JPEG quality too, unless the advanced options are on)
    // and, with SaveNow, writes it through the overwrite protocol: the new file is made whole
    // beside the chosen name before any question. The name written (or chosen, without SaveNow);
    // "" when nothing was chosen or written.
    std::string PromptToSaveImage_ImagoIO(TImagoIO* IO, const std::string& Title, const std::string& SourceName,
                                          const std::string& DefaultName, bool SaveNow);
    // The same for a bare bitmap.
    std::string PromptToSaveImage_Bitmap(TBitmap* Bitmap, const std::string& Title, const std::string& DefaultName);
    // The JPEG quality: the default at once when offered and "UseDefaultJPEGComp" is on, else the
    // quality dialog (its answer becomes the default).
    Integer askJPEGcompression(const std::string& Message, bool OfferDefault);
    // IO's image for Target through the overwrite protocol (Source: where it comes from). Written
    // is the name it got, "" when the user cancelled or skipped; false when it could not be made
    // or written (Target is then as it was; Written then names the file that failed: Target, or
    // the other name the user gave it). Agreed: the user agreed to write over Target at the
    // question naming what that loses (the protocol does not ask again).
    bool WriteImageThroughProtocol(TImagoIO* IO, const std::string& Source, const std::string& Target,
                                   std::string& Written, bool Agreed = false);
    // "&Save as..": the image or text save dialog; true when the file was saved.
    bool DisplaySaveDialog();
    // The image save dialog, offering Offered (empty: the current name).
    bool DisplayImageSaveDialog(const std::string& Offered = "");
    // The shown image becomes a new, unsaved "NewImage.jpg" in the current folder.
    void SetUpNewImage();
    void actSaveFileExecute(TObject* Sender);
    void mkSaveAsClick(TObject* Sender);
    void mkGreyScaleClick(TObject* Sender);
    void mkNegativeClick(TObject* Sender);
    void mkEditColoursClick(TObject* Sender);
    void mkImageEffectsClick(TObject* Sender);
    void actImagePasteExecute(TObject* Sender);
    void actImageCutExecute(TObject* Sender);
    void actImageCopyExecute(TObject* Sender);
    void actImageUndoExecute(TObject* Sender);
    void mkattributesClick(TObject* Sender);
    void mkMergeImageClick(TObject* Sender);
    void actImageRotateLeftExecute(TObject* Sender);
    void actImageResizeExecute(TObject* Sender);
    void actImageFreeRotateExecute(TObject* Sender);
    void actImageCropExecute(TObject* Sender);
    void AutoColourEnhance1Click(TObject* Sender);
    void ImageFile1Click(TObject* Sender);
    void actImagePasteAsNewExecute(TObject* Sender);

    // ---- The desktop (main_window_desktop.cpp; the rules in app/desktop_rules.h) ---------------
    // "Set Image as Wallpaper" (the items' Tags: Tiled 0, Centered 1, Stretched 2): the shown
    // image as a bitmap named after the current file in the Windows folder, through the
    // overwrite protocol, then the desktop's settings.
    void DoWallpaperClick(TObject* Sender);
    // The store's "Control Panel\Desktop" values for FileName in Style, then the desktop's
    // picture and its placement (gsettings). Raises when the desktop cannot be told.
    void WriteWallpaperSettings(const std::string& FileName, Integer Style);
    // Whether window cycling and the secondary-window commands skip Form (desktop_rules.h).
    bool FormInNoshow(TCustomForm* Form, bool IncludeToolForms);
    // Drives have no display or volume names here.
    std::string getFileDriveDisplayName(const std::string& FileName) { return {}; }
    std::string getFileVolumeName(const std::string& FileName) { return {}; }

    // ---- The small forms (main_window_small_forms.cpp: tips, getting started, about, options) ----
    // Gives the small forms the window's settings and commands (SmallFormsWindow()); the program
    // calls it once the window exists.
    void InstallSmallFormsWindow();
    // "Options..", "&About...", "Getting Started..", "&Tip of the Day", the web page and the
    // keyboard help get their work.
    void BindSmallFormCommands();
    void actGettingStartedExecute(TObject* Sender);
    void mkwebsiteClick(TObject* Sender);
    void mkkeyboardClick(TObject* Sender);
    // The options dialog for one showing; true after OK.
    bool RunOptionsDialog();
    // The top dock's background bitmap from FileName ("" clears it); false when it cannot be
    // loaded (the background is then cleared).
    bool LoadToolbarBackground(const std::string& FileName);

    // ---- Tool launchers, e-mail and printing (main_window_tools.cpp; the table app/tool_rules.h) --
    // The tool commands get their dialogs, e-mail and print their work, the Thumbnails menu its
    // states; built once the actions and menus exist.
    void BindToolCommands();
    // Command (a menu item or an action) runs its row of the tool table around Run.
    void BindToolRunner(const std::string& Command, std::function<bool()> Run);
    // Runs Command's row of the tool table around Dialog, which answers whether it closed with
    // OK: the precondition, the bracket, the failure message; then the file a dialog asked to
    // show (FileToShowAfterDialog) is shown.
    void RunToolCommand(const std::string& Command, const std::function<bool()>& Dialog);
    std::string FileToShowAfterDialog;
    // "Supported Formats..": after OK the type filter is built again.
    bool RunFormatsDialog();
    // "Watch Directory..": the watch tool, made unless it already watches, filled from the
    // settings; kept (hidden, watching) after OK with watching on, else freed.
    bool RunWatchDirectory();
    // "&Acquire Images from Camera/Scanner": the scan dialog; raises when the scanner source
    // manager cannot be loaded.
    bool RunAcquireDialog();
    Tdlgwatchdirectory* dlgwatchdirectory = nullptr;
    // "Troubleshooting FAQ": "FAQ.txt" beside the program in the default program.
    bool OpenFAQ();
    // "Edit Animated GIF.." and "View AVI Frames" (main_window_frame_editor.cpp): the frame editor
    // on the current file; after OK the file's thumbnails are made again and it is loaded again.
    bool RunFrameEditor();
    // The question before the frames of a very large AVI file are loaded; true to go on.
    bool ConfirmLargeAVI();
    void mnuThumbnailsClick(TObject* Sender);
    // "E-mail File..": the selection (or the current file alone) to SendFilesByEmail.
    void actEmailFileExecute(TObject* Sender);
    // Hands the files to the mail library beside the program without waiting for it
    // (MailHandOver); its answer is told when it comes (the action beep for a message handed
    // over).
    void SendFilesByEmail(TStrings* Files);
    // Tells the answer of one e-mail action.
    void ReportMailAnswer(bool LibraryUsable, int Result, const std::string& Problem);
    std::unique_ptr<TMailHandOver> MailHandOver;
    // "Print..": nothing while a file loads or when there is nothing to print; after the save
    // offer a video prints its frame, a web or office file goes to the system's printing, an
    // image or text file to the print dialog inside the bracket.
    void actFilePrintExecute(TObject* Sender);
    // The print dialog for an image or a text record (other kinds do nothing), with the view
    // and text control it prints from; "Print All Selected Files" only with SeveralFiles.
    void PrintFile(const TFileRecord& Rec, TImagoView* View, TRichEdit* RichEdit, bool SeveralFiles);

    // ---- The toolbars, menus and actions (main_window_toolbars.cpp, main_window_menus.cpp) -----
    // The toolbar table (app/toolbar_rules.h); each row's Visible flag is Settings.ToolbarVisible
    // at its slot, and each bar's Tag is its slot.
    TToolbarTable ToolbarTable;
    TDockX* dckTop = nullptr;
    TDockX* dckLeft = nullptr;
    TDockX* dckRight = nullptr;
    TDockX* dckBottom = nullptr;
    TDockX* dckOverFiles = nullptr;
    TDockX* DckUnderFiles = nullptr;
    TToolbarX* tbrMain = nullptr;
    TToolbarX* tbrImage = nullptr;
    TToolbarX* tbrSS = nullptr;
    TToolbarX* tbrMM = nullptr;
    TToolbarX* tbrText = nullptr;
    TToolbarX* tbrGrid = nullptr;
    // The tool windows stay hidden until what they hold is built; their flags are kept.
    TToolWindowX* tbrKeywords = nullptr;
    TToolWindowX* tbrMixer = nullptr;
    TToolWindowX* tbrDescription = nullptr;
    TToolWindowX* tbrquickmove = nullptr;
    // The bars' title labels.
    TLabel* lbltitle = nullptr;
    TLabel* lbltitleimg = nullptr;
    TLabel* lbltitless = nullptr;
    TLabel* lbltitlemm = nullptr;
    TLabel* lbltitletext = nullptr;
    TLabel* lbltitlegrid = nullptr;
    TToolbarButtonX* btnthumb = nullptr;
    TToolbarButtonX* btnstop = nullptr;
    TToolbarSepX* SepStop = nullptr;
    TToolbarButtonX* btnSorting = nullptr;

    // The action list. The commands of this window's own parts are members; a command whose work
    // is not built yet is hidden and disabled (with its menu items and buttons) until it gets an
    // OnExecute. Commands made by the viewer and the slideshow are found by name.
    TActionList* ActionList1 = nullptr;
    TAction *actSaveFile = nullptr, *actRename = nullptr, *actMoveCopy = nullptr, *actDelete = nullptr,
            *actDeleteNoRecycle = nullptr, *actFileInfo = nullptr, *actFilePrint = nullptr, *actEmailFile = nullptr,
            *actLaunchFile = nullptr;
    TAction *actImageCut = nullptr, *actImageCopy = nullptr, *actImagePaste = nullptr, *actImagePasteAsNew = nullptr,
            *actImageUndo = nullptr, *actImageResize = nullptr, *actImageRotateLeft = nullptr,
            *actImageRotateRight = nullptr, *actImageFreeRotate = nullptr, *actImageCrop = nullptr,
            *actBatchConversion = nullptr;
    TAction *actNewWindow = nullptr, *actMenuVisible = nullptr, *actStatusBarVisible = nullptr, *actResetAll = nullptr;
    TAction *actMMControls = nullptr, *actMMPlay = nullptr, *actMMPause = nullptr, *actMMStop = nullptr,
            *actMMRewind = nullptr, *actMMFF = nullptr, *actMMLoop = nullptr, *actMute = nullptr, *actMixer = nullptr,
            *actVolumeUp = nullptr, *actVolumeDown = nullptr, *actCopyVideoFrame = nullptr;
    TAction *actBookmark = nullptr, *actRemoveBookmark = nullptr, *actBookmarkUp = nullptr, *actBookmarkDown = nullptr,
            *actBookmarkFunctions = nullptr, *actNewBookmarkFile = nullptr;
    TAction *actCloseAllSecondaryWindows = nullptr, *actAddAllToBookmarks = nullptr, *actMinimiseAll = nullptr,
            *actExit = nullptr;
    TAction *actKeyword = nullptr, *actNewKeyword = nullptr, *actNewGroup = nullptr, *actRenameKeyword = nullptr,
            *actDeleteKeyword = nullptr, *actEditKeywords = nullptr, *actGroupKeywords = nullptr,
            *actRemoveKeyword = nullptr;
    TAction* actGettingStarted = nullptr;
    TEditAction *actTextCut = nullptr, *actTextCopy = nullptr, *actTextPaste = nullptr, *actTextUndo = nullptr;
    THelpAction *actHelpContents = nullptr, *actHelpTopicSearch = nullptr;

    // The main menu, its top items and the items the handlers reach, and the popup menus.
    TMainMenu* Menu = nullptr;
    TMenuItem *mnuFile = nullptr, *mnuDatabase = nullptr, *mnuEdit = nullptr, *MnuImage = nullptr, *mnuText = nullptr,
              *mnuMultimedia = nullptr, *MnuView = nullptr, *mnuThumbnails = nullptr, *mnuWindows = nullptr,
              *mnuHelp = nullptr;
    TMenuItem *mkSaveAs = nullptr, *mkWatchDirectory = nullptr, *mkNewDirectory = nullptr, *mkattributes = nullptr,
              *EditImage1 = nullptr, *mkEffects = nullptr, *mkWallpaper = nullptr, *mkEditGIF = nullptr,
              *mkBatchConversion = nullptr, *mkCaptureVideotoFile = nullptr, *mkViewAVIFrames = nullptr,
              *mkZoom = nullptr, *mkFileDisplayMode = nullptr, *mkFileSorting = nullptr, *mkFileTypeFilter = nullptr,
              *mkToolbars = nullptr, *mkFlyoverTools = nullptr;
    TPopupMenu* popToolbars = nullptr;
    TMenuItem *pukHideToolbar = nullptr, *pukToolbars = nullptr, *pukFlyoverTools = nullptr;
    TPopupMenu* popFilenameDisplayModes = nullptr;

    // The table's rows get their bars and the bars their slots.
    void BuildToolbarTable();
    // The tool windows the stored positions did not place, or placed over what the user came to
    // see or off the work area, float beside the window (toolbar_rules.h, ToolWindowPlaces).
    void PlaceToolWindows();
    // Shows and hides the bars, the menus and the status bar for Rec (the current file without).
    void UpdateToolbarDisplay();
    void UpdateToolbarDisplay(const TFileRecord& Rec);
    // Enables, shows, checks and gives shortcuts to the commands for Rec, then UpdateTransButtons.
    void UpdateButtonDisplay();
    void UpdateButtonDisplay(const TFileRecord& Rec);
    // The commands that follow the clipboard, the undo buffer and the selection; runs on idle turns.
    void UpdateTransButtons();
    // The window's state for Rec, as the rules read it.
    TWindowDisplayState DisplayStateFor(const TFileRecord& Rec);
    // The bars' places, through the registry's "Toolbars" key.
    void LoadToolbarPositions();
    void SaveToolbarPositions();
    // The clipboard holds an image. The clipboard's formats are read once after each change;
    // tests put a counting query in place of the clipboard's.
    bool ClipboardContainsImageFormat();
    std::function<bool()> ClipboardImageQuery;

    void SetToolbarVisibility(TCustomToolWindowX* Bar, bool Visible);
    void DisplayToolbarTitles(bool Visible);
    void SetTabCaptionVisibility(bool Visible);
    // Shows or hides the top menu items together ("Database" keeps its state); a top item with
    // no entry to choose stays hidden.
    void Menutoggle(bool Visible);
    void AddToolbarsToPopup(TMenuItem* Item, bool ToolWindows);
    void GenerateFileDisplayModeMenuItems(TMenuItem* Item, bool WithPreview);
    void GenerateViewFileTypesMenuItems(TMenuItem* Item);
    void mkDisplayFilenamesClick(TObject* Sender);
    void mkDisplayFileTypesClick(TObject* Sender);
    void btnthumbClick(TObject* Sender);
    void ToolbarMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    void ToolbarTitleMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    void mkToolbarOnClick(TObject* Sender);
    void ToolbarClose(TObject* Sender);
    // Keeps a floating bar that became visible on the screen.
    void tbrDescriptionVisibleChanged(TObject* Sender);
    void actMenuVisibleExecute(TObject* Sender);
    void actStatusBarVisibleExecute(TObject* Sender);
    void actExitExecute(TObject* Sender);
    void mnuFileClick(TObject* Sender);
    void MnuImageClick(TObject* Sender);
    void mnuMultimediaClick(TObject* Sender);
    void MnuViewClick(TObject* Sender);
    void popFilenameDisplayModesPopup(TObject* Sender);
    // The file list's menu (a right click on a row or a thumbnail): the File menu's commands on
    // the selected files, the wallpaper and the Description window.
    void BuildFilePopup();
    void popFilesPopup(TObject* Sender);
    void pukDescriptionClick(TObject* Sender);
    void Splittermove(TObject* Sender);
    void imgEditStatusClick(TObject* Sender);
    void SetActionShortCut(TCustomAction* Action, TShortCut ShortCut, bool Wanted);
    // Hides the menu, keyword bar and popup parts of the database features.
    void HideDatabaseMenus();
    // Built after the viewer and the slideshow controls: the actions, then the docks and bars,
    // then the menus, which bind to the actions by name.
    void BuildActions();
    void BuildToolbars();
    void BuildMenus();

    // ---- Text editing (main_window_text.cpp) ------------------------------------------------
    TToolbarButtonX *BoldButton = nullptr, *ItalicButton = nullptr, *UnderlineButton = nullptr,
                    *BulletsButton = nullptr, *LeftAlign = nullptr, *RightAlign = nullptr, *CenterAlign = nullptr;
    TComboBox* FontName = nullptr;
    // A combo box used as the colour swatch.
    TComboBox* cmbbgcolour = nullptr;
    TSpinEdit* spnFontSize = nullptr;
    TColorDialog* dlgcolour = nullptr;
    TSaveDialog* dlgSaveText = nullptr;
    // The text bar's own controls (before the bars are built) and the handlers of its buttons,
    // the new text document and the text view's shortcuts (after).
    void BuildTextTools();
    void BindTextTools();
    // Whether formatting may be applied: a rich file, or a plain one the user converts.
    bool CheckIsRichFormat();
    void StyleButtonClick(TToolbarButtonX* Button, TFontStyle Style);
    void BoldButtonClick(TObject* Sender);
    void ItalicButtonClick(TObject* Sender);
    void UnderlineButtonClick(TObject* Sender);
    void AlignButtonClick(TObject* Sender);
    void BulletsButtonClick(TObject* Sender);
    void FontNameChange(TObject* Sender);
    void spnFontSizeChange(TObject* Sender);
    void cmbbgcolourClick(TObject* Sender);
    void RTFKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
    // Ctrl+B, I and U while the text view has the focus; true when taken.
    bool TextViewShortCut(TMessage& Message);
    void RTFPanelSelectionChange(TObject* Sender);
    void RTFPanelChange(TObject* Sender);
    void UpdateCursorPos();
    void GetFontNames();
    void FontNameDrawItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State);
    void tbrTextDockChanged(TObject* Sender);
    // After a text file loaded.
    void SetUpRTFPanel();
    bool ClipboardContainsTextFormat();
    void TextDocument1Click(TObject* Sender);
    // Saves the text to FileName ("" the current file's name), asking first when AskFirst: true
    // when the caller may go on. A failure is reported and leaves the file changed.
    bool SaveCurrentText(const std::string& FileName, bool AskFirst);
    // What saving the text as File would lose of the file it was read from (File being that file):
    // the content the text lacks; empty otherwise.
    std::vector<std::string> TextUnkeptBySavingOver(const std::string& File);
    // The text branch of "Save as": true when saved. The dialog offers the file type of the text
    // (rich text for rich text) and the current name, or with AnotherName the first free
    // numbered name beside it ("letter_2.rtf").
    bool DisplayTextSaveDialog(bool AnotherName = false);

protected:
    // A view that takes the keyboard becomes the view the commands act on (LastView).
    void CMFocusChanged(TMessage& Message) override;

    // ---- Steps filled in with other parts of the window ------------------------------------
    // The database features stay hidden: their page here, their menu, keyword bar, popup items
    // and grid column with those.
    void HideDatabaseFeatures();
    // The bookmark panel's widths follow its boxes (bookmarks mode only).
    void FixPanelWidths();
    // The left panel beside the viewer and the folder tree above the file list give way where
    // the window has grown too small for them (panel_rules.h): on every size the window takes
    // once start-up is through.
    void FitPanelsToWindow();
    // With the file grid: its layout as the store sees it (false while there is no grid), and
    // applying a stored one.
    bool FileGridLayout(TGridLayout& Layout);
    void ApplyFileGridLayout(const TGridLayout& Layout);
    // With the controls that hold settings: the read-time effects, and taking the values back
    // before they are written.
    void ApplySettingEffects();
    void CollectSettingsFromControls();
    // With the format records: whether all seven have no extensions.
    bool AllFormatRecordsEmpty() { return FormatRecordsEmpty(); }
    void CreateFilter();
    // The first run's desktop steps: the bookmark-list class and the Send To link.
    void RegisterBookmarkFileClass();
    void OfferSendToShortcut();
    // With the file grid presentation: the column texts and drawing, the type-name cache, the
    // sort and header menus and the grid commands, set up once FileGrid and its columns exist.
    void SetupFileGridPresentation();
    // With the browse modes, loading and viewing.
    void pgcModesChange(TObject* Sender);
    void BuildComponents();
    void BuildStatusBar();
    void BuildFileList();
    // The drag sources and drop targets and the mouse handlers that start drags.
    void BuildDragDrop();
    void SetFileDisplayMode(Integer AMode);
    // Shows the current file (Display) or lets only the caption, status and toolbars follow it;
    // showing takes the pending load and reload as done. False when nothing could be shown.
    bool ShowFile(bool Display);
    // The description window: a changed description is stored for the shown file (false when
    // the store refused it, told at once), and the current file's is read into the memo. A change is stored when the box loses the keyboard, when another file
    // becomes current, at the close and by the kept lists' timer (TKeptList::Description).
    bool StoreChangedDescription();
    void GetFileDescription();
    // A file's description follows it to a new name (false when the store refuses), or goes
    // with the file.
    bool MoveDescription(const std::string& OldName, const std::string& NewName);
    void DeleteDescription(const std::string& FullName);
    // The open bookmark list has changed and is to be saved.
    void BookmarkListChanged() { SetBookmarkFileChanged(true); }
    // The most recent destination ("" for none).
    std::string RecentDestination() { return LastRecentDestination; }
    // With the image and text saves: each answers whether the file was saved.
    bool SaveTextFile();
    // The slideshow position follows the focused file.
    void SyncSlideshowToFocus();
    // Tells that the list has no more files and leaves full screen.
    void doinformnomoreimages();
    // Full screen on (AMode 1) or off; false when it cannot be entered (an empty list).
    bool SetFullScreenMode(Integer AMode);
    void UnloadDisplayedImage();
    // The image I/O component is told to abort the load it runs.
    void AbortImageLoad();
    // Whether the media panel is what is shown.
    bool ShowingMediaPanel();
    // The media status display is refreshed.
    void RefreshMediaStatus();
    // The tips window (when it is open) gets the focus.
    void FocusQuickTips();
    // Whether the focus may go to the tips window now (TipsFocusPending).
    bool TipsFocusDue();
    // The folder tree moves to Path without listing it, and is refreshed keeping its path.
    void MoveDirTree(const std::string& Path);
    void RefreshDirTree();
    // The file list, the file grid, the thumbnails and the tables.
    bool FileListBusy();
    void ReleaseFileListOperations();
    void RefreshFileList();
    void HoldFileGridForDialog(bool Hold);
    void SetThumbnailDrawing(bool Draw, bool Repaint);
    bool CurrentTableFiltered();
    void SetCurrentTableFiltered(bool Filtered);
    // The program to run after a correct access password.
    void RunAfterPasswordProgram(const std::string& Program);
    // The tip of the day, shown without blocking; the getting-started form, made with its box
    // set from "GetStarted" and shown without blocking, or brought forward when it is open.
    void ShowQuickTips();
    void ShowGettingStarted();
    // The collapsible headers show the glyphs of their state.
    void RefreshHeaderGlyphs();
    // The export tools' dialogs, kept from their first use until the window closes
    // (main_window_export.cpp), and the services they reach (ExportWindow()).
    void FreeKeptDialogs();
    bool RunHTMLWizard();
    bool RunThumbSheets();
    bool RunFileList();
    TdlgHTMLWizard* dlgHTMLWizard = nullptr;
    TdlgThumbSheet* dlgThumbSheet = nullptr;
    TdlgFileList* dlgFileList = nullptr;
    // The drop targets: the window's, the file list's (on the view of the display mode in force)
    // and the folder tree's; UnregisterFirst lets all three go first.
    void RegisterDropTargets(bool Register, bool UnregisterFirst = false);
    void RegisterDropGridControl(bool Register);
    // The screen's colour depth.
    Integer ScreenBitsPerPixel();

private:
    // Start-up step 6: the reset asked for by the store or the command line.
    bool ResetAsked();
    void ResetIfAsked();
    // Asked right after the settings are read: true when the program may go on.
    bool AskAccessPassword();
    void ReadFormatRecords(TRegistry& Reg);
    void FillBookmarkFileList();
    void CreateDescriptionsFile();

    // Whether the work of one idle turn could run on the next one.
    bool IdleWorkPending();
    // A deferred warning waits while a dialog is open (its bracket, or any modal loop): it would
    // come over the dialog, which the user is still working in.
    bool DeferredWarningDue();
    // A hand-over waits while start-up runs, a file loads or the list is busy, and while a
    // dialog, hint or question is open (or one is due): it is shown once they are through.
    bool HandOverDue();

    // The tree's folder changed (by the user or in code).
    void DirTreeChange();
    bool InThumbnailMode() const;

    // The viewer's steps (main_window_view.cpp).
    bool LoadImageFile();
    // A picture still loading shows from its copy reduced for the screen, Rows of it decoded.
    void ShowScreenCopy(std::shared_ptr<TBitmap> Copy, Integer FullWidth, Integer FullHeight, Integer Rows);
    // A picture still loading shows from the thumbnail the grid holds of it, if any.
    void ShowThumbnailPlaceholder(const std::string& FileName, Integer FullWidth, Integer FullHeight);
    // The viewer keeps showing its picture while held (TImagoView::HoldPicture).
    void HoldViewerPicture(bool Hold);
    bool LoadTextFile();
    bool LoadMediaFile(bool IsVideo);
    bool LoadWebFile();
    void UpdateFileCaption();
    // The window caption naming the current file.
    void ShowFileCaption();
    void ShowLoadError(const std::string& Text);
    // A picture that did not load: the load error with its reason on the status line (the reader's,
    // else that the file does not open for reading or its picture is too large), and, when nothing
    // of the picture was read, that it could not be read and why in the view.
    void ShowImageLoadFailure(const std::string& FileName);
    // The status text for a picture that could not be loaded, naming why where that can be told:
    // the file does not open for reading, or its picture is too large.
    std::string LoadFailureText(const std::string& FileName);
    void EndFailedLoad();
    void SetWindowFS(bool On);
    // Switches the stretch (or shrink) setting of the shown kind and fits again.
    void ToggleFit(bool Stretch);
    // Facts of the shown file for its caption.
    Integer FImageWidth = 0, FImageHeight = 0, FImageBits = 0;
    Integer FTextChars = 0, FTextLines = 0;
    // The file the text view last read ("" for a new text): a save over it asks first when the
    // text lacks some of the file's content (TRichEdit::GetDroppedContent).
    std::string FTextSource;
    Integer FMediaWidth = 0, FMediaHeight = 0;
    std::string FMediaLengthText;
    Int64 FFileSize = 0;
    // The image file last decoded into the view, as it stood when the decoding began (name, size,
    // last-write time); no name after a load that failed.
    std::string FDecodedName;
    Int64 FDecodedSize = -1;
    TDateTime FDecodedAge = 0;
    // The last percentage the image load reported (-1 before the first of a load).
    Integer FLoadPercent = -1;
    // The file the hint of its kind ("Animated GIF", "Media Files", "Video Files") was last raised
    // for, as long as it is the file shown: showing it again (after the frame editor, a save, a
    // cancelled load, a Play after Stop) repeats nothing.
    std::string FHintedFile;
    // The window moves the keyboard itself (FollowViewerWithKeyboard, a viewer control hidden
    // for the next): the user did not put it anywhere else.
    bool FMovingKeyboard = false;
    // The hint showwarning has open (nullptr when none).
    TdlgWarning* FOpenHint = nullptr;
    // Whether the cancellable progress is to be painted and its messages handled now; when it
    // was last.
    bool ProgressTurnDue();
    bool FProgressPainted = false;
    std::chrono::steady_clock::time_point FLastProgressTurn;

    std::string FDirTreePath;
    // The focused file and top row kept across a listing (-1: none).
    std::string FKeptFile;
    Integer FKeptTopIndex = -1;
    // Whether the clipboard held an image when last read, and whether it changed since.
    bool FClipboardHasImage = false;
    bool FClipboardStale = true;
    // The tab captions last applied (-1: none yet).
    Integer FTabCaptionsShown = -1;
    // The action, menu item or control of that name (the file grid's actions too), or null.
    TComponent* FindCommand(const std::string& Name);
    void ApplyCommandStates(const std::vector<TCommandState>& States);
    std::vector<std::pair<TCustomAction*, TShortCut>> FHeldShortCuts;
};

// The one main window (null outside a run of the program).
extern TfrmMain* frmMain;
