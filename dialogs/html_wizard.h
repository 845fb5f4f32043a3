#pragma once
// The HTML index wizard, "HTML Index Wizard (Step n of 8)": ten pages, one at a time, that turn
// the files of the current browse mode (all or the selected ones) into a thumbnail index, a chain
// of pages (dialogs/gallery_pages.h) whose thumbnails link to the files. Two kinds:
// - web-site publishing: a new folder "Thumb_Index" (or "Thumb_Index_2" ...) beside the chosen
//   one receives the pages, the thumbnails and copies of the files; every link is relative;
// - a local index: the pages go where the chosen page file is, the thumbnails there or beside
//   each picture, and the links are file URLs of the files where they are.
// Finish runs it and closes the wizard with OK, whether the run completed or ended early; pages
// and files written before the end stay. The main window keeps the wizard for the run.
//
// It reaches the main window through ExportWindow() (dialogs/export_window.h) and
// FileOpsWindow() (dialogs/file_ops_window.h).

#include <set>
#include <string>

#include "framework/forms.h"

class TBitBtn;
class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TLabel;
class TPageControl;
class TPanel;
class TRadioButton;
class TSpinEdit;
class TTabSheet;

class TdlgHTMLWizard : public TForm {
    LUMORA_CLASS(TdlgHTMLWizard, TForm)
public:
    explicit TdlgHTMLWizard(TComponent* AOwner);

    static constexpr Integer PageCount = 10;
    // The page Next (Forward) or Previous leads to from page Page (0 to 9) without its checks.
    static Integer FollowingPage(Integer Page, bool Forward, bool WebPublishing);
    // "#RRGGBB" of a colour.
    static std::string colortohtmlhex(TColor Colour);

    void FormShow(TObject* Sender);
    void pgcHTMLChange(TObject* Sender);
    // Next (Sender btnNext) and Previous with the page's checks.
    void DefaultNextPreviousClick(TObject* Sender);
    // Browse for the web folder, the local page file, and the pictures.
    void BitBtn4Click(TObject* Sender);
    void btnbrowse(TObject* Sender);
    void btnpreviousbrowseClick(TObject* Sender);
    void btnchangecolour1Click(TObject* Sender);
    void btnchangejpegClick(TObject* Sender);
    void chkCustomHeadingClick(TObject* Sender);
    void chkaddHPLinkClick(TObject* Sender);
    void rdbcolumnsClick(TObject* Sender);
    void TabSheet4Show(TObject* Sender);
    void btnHelpClick(TObject* Sender);
    // Finish: the run; the wizard closes with OK.
    void btnCreateHTMLClick(TObject* Sender);

    // The page shown (0 to 9) and going to one.
    Integer ActivePageIndex() const;
    void GoToPage(Integer Page);
    // Whether the last run completed.
    bool GetRunCompleted() const { return FCompleted; }

    TPageControl* pgcHTML = nullptr;
    TTabSheet* TabSheet[PageCount] = {};
    // 1 welcome
    TRadioButton* rdbAllFiles = nullptr;
    TRadioButton* rdbselectedfiles = nullptr;
    TCheckBox* chkOnlyHTMLImages = nullptr;
    TCheckBox* chkconvertimages = nullptr;
    // 2 kind
    TRadioButton* rdbInternet = nullptr;
    TRadioButton* rdblocalsite = nullptr;
    // 3 web options
    TEdit* edtSaveHTMLDirectory = nullptr;
    TButton* BitBtn4 = nullptr;
    TEdit* edtHTMLName = nullptr;
    // 4 local options
    TEdit* edtHTMLfile = nullptr;
    TButton* btnhtmlbrowse = nullptr;
    TRadioButton* Chksavetohtmldir = nullptr;
    TRadioButton* rdbSaveToImageDir = nullptr;
    // 5 layout
    TRadioButton* rdbcolumns = nullptr;
    TRadioButton* rdbdescr = nullptr;
    TSpinEdit* spnhorzthumbno = nullptr;
    TSpinEdit* spnVertthumbno = nullptr;
    TCheckBox* chkdontshowfilenames = nullptr;
    TCheckBox* chkBorder = nullptr;
    // 6 thumbnails
    TSpinEdit* SpnThumbW = nullptr;
    TSpinEdit* SpnThumbH = nullptr;
    TSpinEdit* spnImageborder = nullptr;
    TEdit* edtJpegSetting = nullptr;
    TButton* btnchangejpeg = nullptr;
    // 7 colours: body text, background, links, visited links
    TEdit* edtbodytext = nullptr;
    TEdit* edtbgcolor = nullptr;
    TEdit* edtlink = nullptr;
    TEdit* edtvlink = nullptr;
    TPanel* pnlColour[4] = {};
    TButton* btnchangecolour[4] = {};
    // 8 custom options 1
    TCheckBox* chkCustomHeading = nullptr;
    TEdit* edtheading = nullptr;
    TComboBox* Cmbheadingsize = nullptr;
    TCheckBox* chkaddHPLink = nullptr;
    TEdit* edthpname = nullptr;
    TEdit* edthplink = nullptr;
    TCheckBox* chkBackgroundImage = nullptr;
    TEdit* Edtbgimage = nullptr;
    TButton* btnbgimage = nullptr;
    // 9 custom options 2
    TCheckBox* chkLinkButtons = nullptr;
    TEdit* edtpreviousfile = nullptr;
    TButton* btnpreviousbrowse = nullptr;
    TEdit* edtnextfile = nullptr;
    TButton* btnnextbrowse = nullptr;
    TEdit* edtfileimage = nullptr;
    TButton* btnfileimage = nullptr;
    TCheckBox* chkFileImageResize = nullptr;
    // 10 finish
    TButton* btnCreateHTML = nullptr;
    // Every page
    TBitBtn* btnHelp = nullptr;
    TBitBtn* btnCancel = nullptr;
    TButton* btnPrevious = nullptr;
    TButton* btnNext = nullptr;

private:
    // Browses for a picture into Edit (checking Check when one is chosen).
    bool BrowseImage(TEdit* Edit, TCheckBox* Check);
    // The run; true when it completed.
    bool CreateIndex();
    // After a run that ended early: removes the output folder when the run made it and left it
    // empty, and says that the index is not complete unless the user was told or chose it.
    void EndStoppedRun();
    bool FCompleted = false;
    std::string FRunFolder;  // the run's output folder, "" before it is known
    bool FRunMadeFolder = false;
    bool FStopTold = false;
};
