#pragma once
// The options dialog: the program's settings on nine pages (tabs on the left), taken from the
// main window's settings and components when it shows and given back by OK, which applies what
// needs a call and writes every setting. The warning switches, the slideshow order and delay,
// clearing the thumbnail cache, the live background colour (until Cancel) and a new password
// take effect at once. The database page stays hidden; OK stores its four boxes unchecked.

#include <string>

#include "app/options_rules.h"
#include "framework/forms.h"

class TBitBtn;
class TButton;
class TCheckBox;
class TColourList;
class TComboBox;
class TEdit;
class TExtPageControl;
class TLabel;
class TOpenImagoDialog;
class TPanel;
class TRadioButton;
class TShape;
class TSpeedButton;
class TSpinEdit;
class TTabSheet;
class TTrackBar;

class TdlgOptions : public TForm {
    LUMORA_CLASS(TdlgOptions, TForm)
public:
    explicit TdlgOptions(TComponent* AOwner);

    void FormShow(TObject* Sender);
    void OKBtnClick(TObject* Sender);
    void btncancelClick(TObject* Sender);
    void HelpBtnClick(TObject* Sender);
    void chkbgcolourClick(TObject* Sender);
    void cmbbgcolourChange(TObject* Sender);
    void btnbrowseClick(TObject* Sender);
    void btnclearClick(TObject* Sender);
    // Both warning buttons: "Reset all Warnings and Tips" switches them on, the other off.
    void btnresetwarningsClick(TObject* Sender);
    // Both track bars: the size preview.
    void trkThumbHeightChange(TObject* Sender);
    void btnClearCacheClick(TObject* Sender);
    void DelayTrackChange(TObject* Sender);
    void QualityTrackChange(TObject* Sender);
    // Both start-folder buttons.
    void SavelastrdbClick(TObject* Sender);
    void BrowsebtnClick(TObject* Sender);
    // "Return to Default" of the file functions.
    void btndefaultsclick(TObject* Sender);
    void chkUsePasswordClick(TObject* Sender);
    void ChangePWbtnClick(TObject* Sender);
    void chkafterpwClick(TObject* Sender);
    void btnafterpwClick(TObject* Sender);
    void chkfalseextClick(TObject* Sender) {}
    void btnfilerenamerClick(TObject* Sender);
    void btnsourcedirsClick(TObject* Sender) {}
    void RDBSaveThumb(TObject* Sender);

    // The page of Page (TOptionsPage).
    TTabSheet* Page(Integer Page) const { return FPages[Page]; }
    bool Shown() const { return FShown; }

    TExtPageControl* pcoptions = nullptr;
    TPanel* pnlButtons = nullptr;
    TBitBtn* btnOK = nullptr;
    TBitBtn* btncancel = nullptr;
    TBitBtn* BitBtn2 = nullptr;
    TOpenImagoDialog* dlgOpenImage = nullptr;

    // View.
    TCheckBox* chkbgcolour = nullptr;
    TColourList* cmbbgcolour = nullptr;
    TCheckBox* chkGridFlatStyle = nullptr;
    TCheckBox* ChkToolbartitles = nullptr;
    TCheckBox* chkTabCaptionVisible = nullptr;
    TCheckBox* Chkshowhints = nullptr;
    TSpinEdit* spnFilenameColumnWidth = nullptr;
    TSpinEdit* spnIconInfoColumnWidth = nullptr;
    TEdit* edtBackgroundImage = nullptr;
    TButton* btnbrowse = nullptr;
    TButton* btnclear = nullptr;
    // Interface.
    TCheckBox* chkmakenewwinfull = nullptr;
    TCheckBox* chkShowNewWindowIcon = nullptr;
    TButton* btnresetwarnings = nullptr;
    TButton* btnHideAllWarnings = nullptr;
    TCheckBox* chkBeepOnError = nullptr;
    TCheckBox* chkBeepOnAction = nullptr;
    // Thumbnails.
    TTrackBar* trkThumbWidth = nullptr;
    TTrackBar* trkThumbHeight = nullptr;
    TPanel* pnlThumbnailSize = nullptr;
    TShape* shpSmallThumb = nullptr;
    TComboBox* cmbDiskCacheMaxCount = nullptr;
    TButton* btnClearCache = nullptr;
    TComboBox* cmbJPEGThumbnails = nullptr;
    TCheckBox* chkHighThumbQuality = nullptr;
    // Slideshow.
    TSpinEdit* spnssvertcount = nullptr;
    TSpinEdit* spnsshorzcount = nullptr;
    TCheckBox* chkHighlightMultishowSelection = nullptr;
    TCheckBox* chkShowSlideshowFilename = nullptr;
    TCheckBox* chkSSToolbar = nullptr;
    TCheckBox* chkHideAllDuringSS = nullptr;
    TSpeedButton* btnSSBackward = nullptr;
    TSpeedButton* btnSSForward = nullptr;
    TSpeedButton* btnSSRandom = nullptr;
    TTrackBar* DelayTrack = nullptr;
    TEdit* DelayEdit = nullptr;
    TCheckBox* chkSSLoop = nullptr;
    // Save.
    TTrackBar* QualityTrack = nullptr;
    TEdit* EdtalwaysuseJPEGcomp = nullptr;
    TCheckBox* ChkDefaultJPEGComp = nullptr;
    TCheckBox* chkAlwaysSaveDefaultBookmarkFile = nullptr;
    TCheckBox* chkConfirmBookmarkSaves = nullptr;
    TCheckBox* chkAdvancedSave = nullptr;
    // File Display.
    TCheckBox* chkShowShortcuts = nullptr;
    TCheckBox* chkShowHiddenFiles = nullptr;
    TCheckBox* chkShowSystemFiles = nullptr;
    TCheckBox* chkShowTHBFiles = nullptr;
    TCheckBox* chkShowDlgProgress = nullptr;
    TCheckBox* chkHideFileExt = nullptr;
    TComboBox* cmbFileSizeDetailLevel = nullptr;
    TRadioButton* Savelastrdb = nullptr;
    TRadioButton* defaultdirrdb = nullptr;
    TEdit* Defaultdiredit = nullptr;
    TButton* Browsebtn = nullptr;
    // File Functions.
    TCheckBox* Chkconfirmdeletefile = nullptr;
    TCheckBox* ChkMoveToRecycleBin = nullptr;
    TCheckBox* chkConfirmDragDrop = nullptr;
    TCheckBox* chkdirectoryrename = nullptr;
    TCheckBox* chkConfirmQuickMoveFiles = nullptr;
    TButton* btngeneral = nullptr;
    TEdit* edtRenameSuffix = nullptr;
    TComboBox* cmbRenameSuffix = nullptr;
    // Security.
    TCheckBox* chkUsePassword = nullptr;
    TButton* ChangePWbtn = nullptr;
    TCheckBox* chkafterpw = nullptr;
    TEdit* edtafterpw = nullptr;
    TButton* btnafterpw = nullptr;
    TCheckBox* chkfalseext = nullptr;
    TLabel* lblFalseExt = nullptr;
    TButton* btnfilerenamer = nullptr;
    // Other.
    TCheckBox* chkUseWindowsMoveCopy = nullptr;
    TCheckBox* chkLaunch16bitNames = nullptr;
    TCheckBox* chkDoubleCheck_CDROM = nullptr;
    TCheckBox* chkFlashAppBeforeVidCap = nullptr;
    TCheckBox* chkcancancel = nullptr;
    TCheckBox* chkHideFlyoversInFS = nullptr;
    TCheckBox* chkNoTextFileTitles = nullptr;
    TCheckBox* chkConfirmClosure = nullptr;
    TCheckBox* chkusemousewheel = nullptr;
    TComboBox* cmbZoomQuality = nullptr;
    // Database (hidden).
    TCheckBox* chkConfirmFileInsert = nullptr;
    TCheckBox* Chkdeleteblobsource = nullptr;
    TCheckBox* chkCreateCheckSumOnInsertion = nullptr;
    TCheckBox* chkCheckCheckSumOnInsertion = nullptr;
    TCheckBox* chkDisplaySourceDirsInQuickMove = nullptr;
    TRadioButton* rdbDBThumbNever = nullptr;
    TRadioButton* rdbDBThumbAlways = nullptr;
    TCheckBox* chkNoShowUnavailableFiles = nullptr;
    TButton* btnsourcedirs = nullptr;

private:
    void BuildForm();
    // Stores the controls into the settings and applies them; false (after its warning) when
    // the start folder is not valid.
    bool StoreAndApply();
    TTabSheet* FPages[OptionsPageCount] = {};
    bool FShown = false;
};
