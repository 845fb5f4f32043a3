// The options dialog: its pages built in code, the settings they show, what OK stores and
// applies, and the buttons that act at once.

#include "app/options_dialog.h"

#include "app/dialog_once.h"
#include "app/launch_file.h"
#include "app/main_window.h"
#include "catalogue/file_list.h"
#include "catalogue/img_functions.h"
#include "catalogue/temp_db.h"
#include "catalogue/thumb_grid.h"
#include "components/dock.h"
#include "components/ext_page_control.h"
#include "components/shell_tree.h"
#include "dbgrid/db_grid.h"
#include "dialogs/access_password.h"
#include "dialogs/auto_rename.h"
#include "dialogs/colour_list.h"
#include "dialogs/open_directory.h"
#include "dialogs/warning.h"
#include "framework/actions.h"
#include "framework/comctrls.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/file_utils.h"
#include "framework/list_controls.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"
#include "imaging/controls/imago_mview.h"
#include "imaging/dialogs/dialog_building.h"
#include "imaging/dialogs/img_file_dialogs.h"
#include "imaging/img_view.h"

namespace {

using D = TdlgOptions;
using S = TLumoraSettings;

// A check box that shows a setting as it is (or inverted) and gives it back on OK. The hidden
// database page's other boxes show nothing, so OK leaves their settings as they are.
struct TPlainBox {
    // Pointer to the dialog member that holds the box, so one table row can reach the same control
    // both when FormShow loads it and when StoreAndApply reads it back.
    TCheckBox* D::*Box;
    // Pointer to the bool member of TLumoraSettings that the box stands for.
    bool S::*Field;
    // The box is checked when Field != Inverted, and OK stores checked != Inverted, so the setting
    // survives a show and an OK untouched. Example: NewWindowFullSize true with Inverted true
    // shows the box unchecked, and an unchecked box stores false != true, which is true again.
    bool Inverted;
};

// clang-format off
const TPlainBox kPlainBoxes[] = {
    {&D::chkmakenewwinfull, &S::NewWindowFullSize, true},
    {&D::chkShowNewWindowIcon, &S::ShowNewWindowIcon, false},
    {&D::chkBeepOnError, &S::BeepOnError, false},
    {&D::chkBeepOnAction, &S::BeepOnAction, false},
    {&D::chkShowSlideshowFilename, &S::ShowSSName, false},
    {&D::chkHideAllDuringSS, &S::HideAllDuringSS, false},
    {&D::ChkDefaultJPEGComp, &S::UseDefaultJPEGComp, false},
    {&D::chkAlwaysSaveDefaultBookmarkFile, &S::AlwaysSaveDefaultBookmarkFile, false},
    {&D::chkConfirmBookmarkSaves, &S::ConfirmBookmarkSaves, false},
    {&D::chkAdvancedSave, &S::AdvancedSave, false},
    {&D::chkShowShortcuts, &S::ShowShortcuts, false},
    {&D::chkShowSystemFiles, &S::ShowSystemFiles, false},
    {&D::chkShowTHBFiles, &S::ShowTHBFiles, false},
    {&D::chkShowDlgProgress, &S::ShowDlgProgress, false},
    {&D::Chkconfirmdeletefile, &S::ConfirmDeleteFile, false},
    {&D::ChkMoveToRecycleBin, &S::MoveToRecycleBin, false},
    {&D::chkConfirmDragDrop, &S::ConfirmDragDrop, false},
    {&D::chkConfirmQuickMoveFiles, &S::ConfirmQuickMoveFiles, false},
    {&D::chkfalseext, &S::SupportFalseExt, false},
    {&D::chkUseWindowsMoveCopy, &S::UseWindowsMoveCopy, false},
    {&D::chkLaunch16bitNames, &S::Launch16bitNames, false},
    {&D::chkDoubleCheck_CDROM, &S::DoubleCheck_CDROM, false},
    {&D::chkFlashAppBeforeVidCap, &S::FlashAppBeforeVidCap, false},
    {&D::chkcancancel, &S::CanCancelLoading, false},
    {&D::chkHideFlyoversInFS, &S::HideFlyoversInFS, false},
    {&D::chkNoTextFileTitles, &S::NoTextFileTitles, false},
    {&D::chkConfirmClosure, &S::ConfirmClosure, false},
    {&D::chkusemousewheel, &S::UseMouseWheel, false},
    {&D::chkConfirmFileInsert, &S::ConfirmFileInsert, false},
};
// clang-format on

// The options this system has nothing to act on for, and why.
struct TInertBox {
    // Each entry here also appears in kPlainBoxes, so its setting is still loaded and stored on
    // OK; a greyed box just cannot be changed by the user.
    TCheckBox* D::*Box;
    // Shown as the box's tooltip.
    const char* Reason;
};

// Read by the loop at the end of the Other page in BuildForm, after all five boxes have been
// created; a box added here must be built before that loop runs.
const TInertBox kInertBoxes[] = {
    {&D::chkShowSystemFiles, "Files here have no System attribute, so no file is hidden as a system file."},
    {&D::chkAlwaysSaveDefaultBookmarkFile,
     "A changed default Bookmark list is always saved, as it changes; other lists are asked about."},
    {&D::chkUseWindowsMoveCopy,
     "Files are moved and copied one way here, with a copy checked before the original goes."},
    {&D::chkLaunch16bitNames, "Files here have no short (8.3) names: programs are given the full name."},
    {&D::chkDoubleCheck_CDROM, "A drive here reports an error once, so there is nothing to check twice."},
};

// Caption of the button that turns all warnings and tips back on; its click handler tells it apart
// from the other button by Sender, not by this text.
constexpr const char* ResetWarningsCaption = "Reset all Warnings and Tips";
// Vertical distance between stacked check boxes: a page starting at 8 puts its rows at 8, 32, 56,
// 80 and so on.
constexpr Integer kRowStep = 24;

// Keeps a value read from the main window inside a control's range. Example: a filename column
// width of 250 shows as 200, and 5 shows as 20.
Integer Clamp(Integer Value, Integer Low, Integer High) { return std::max(Low, std::min(High, Value)); }

}  // namespace

// The controls are built once here; FormShow fills them again from the current settings every time
// the dialog is shown.
TdlgOptions::TdlgOptions(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] { BuildForm(); });
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
}

// Lays out every page at fixed pixel positions. y is the top of the next row on the current page;
// each page sets it afresh, often inside the first check() call.
void TdlgOptions::BuildForm() {
    SetName("dlgOptions");
    SetCaption("Options");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(560);
    // 400 = the 360-pixel page control plus the 40-pixel button panel at the bottom.
    SetClientHeight(400);
    TDialogBuilder b(this);

    // Aligned to the bottom before the page control takes alClient, so the pages fill whatever
    // height the panel leaves.
    pnlButtons = b.Add(new TPanel(this), this, "pnlButtons", 0, 360, 560, 40);
    pnlButtons->SetCaption("");
    pnlButtons->SetBevelOuter(bvNone);
    pnlButtons->SetAlign(alBottom);
    // Each button is 86 wide and 6 below the panel top. Lefts of 282, 374 and 466 leave 6-pixel
    // gaps (282+86+6 = 374), and the last one ends at 552, 8 pixels from the right edge.
    auto bottom = [&](const char* Name, const char* Caption, Integer Left) {
        auto* button = b.Add(new TBitBtn(this), pnlButtons, Name, Left, 6, 86, 28);
        button->SetCaption(Caption);
        return button;
    };
    btnOK = bottom("btnOK", "OK", 282);
    // OK has no modal result of its own: OKBtnClick sets mrOk only after StoreAndApply succeeds,
    // so a rejected start folder keeps the dialog open.
    btnOK->SetDefault(true);
    btnOK->OnClick = [this](TObject* Sender) { OKBtnClick(Sender); };
    btncancel = bottom("btncancel", "Cancel", 374);
    btncancel->SetCancel(true);
    // The mrCancel result closes the dialog, and the click handler also puts back the stored image
    // background that a colour preview may have changed.
    btncancel->SetModalResult(mrCancel);
    btncancel->OnClick = [this](TObject* Sender) { btncancelClick(Sender); };
    // BitBtn2 is the Help button; it opens help for the page that is currently shown.
    BitBtn2 = bottom("BitBtn2", "&Help", 466);
    BitBtn2->OnClick = [this](TObject* Sender) { HelpBtnClick(Sender); };

    pcoptions = b.Add(new TExtPageControl(this), this, "pcoptions", 0, 0, 560, 360);
    pcoptions->SetAlign(alClient);
    pcoptions->SetTabPosition(tabPosLeft);
    pcoptions->SetTabWidth(94);
    pcoptions->SetTabHeight(35);
    pcoptions->GetTabActiveFont()->SetStyle({fsBold});
    // Indexed by the page constants (opView through opDatabase), so the order has to match theirs
    // and OptionsPageCaptions.
    static const char* const names[OptionsPageCount] = {"tabView",    "tabInterface",     "tabThumbnails",
                                                        "tabSlideshow", "tabSave",        "tabFileDisplay",
                                                        "tabFileFunctions", "tabSecurity", "tabOther",
                                                        "tabDatabase"};
    // FPages[i] is the sheet for page constant i; everything below reaches a page through this
    // array.
    for (int i = 0; i < OptionsPageCount; ++i) FPages[i] = b.Page(pcoptions, names[i], OptionsPageCaptions[i]);

    // Creates a 17-pixel-high box and stores it through the member pointer, so the kPlainBoxes and
    // kInertBoxes tables can find it later. Width defaults to 420.
    auto check = [&](TWinControl* Parent, TCheckBox* D::*Member, const char* Name, const char* Caption, Integer Left,
                     Integer Top, Integer Width = 420) {
        TCheckBox* box = b.Add(new TCheckBox(this), Parent, Name, Left, Top, Width, 17);
        box->SetCaption(Caption);
        this->*Member = box;
        return box;
    };
    // Each spin edit is 60 by 22. FormShow clamps the values it loads to these same minimum and
    // maximum values.
    auto spin = [&](TWinControl* Parent, const char* Name, Integer Min, Integer Max, Integer Left, Integer Top) {
        TSpinEdit* s = b.Add(new TSpinEdit(this), Parent, Name, Left, Top, 60, 22);
        s->SetMinValue(Min);
        s->SetMaxValue(Max);
        return s;
    };
    // Each track bar is 32 high; Frequency is the gap between tick marks, e.g. 10 on a 40..200 bar
    // gives ticks at 40, 50 and so on.
    auto track = [&](TWinControl* Parent, const char* Name, Integer Min, Integer Max, Integer Frequency, Integer Left,
                     Integer Top, Integer Width) {
        TTrackBar* t = b.Add(new TTrackBar(this), Parent, Name, Left, Top, Width, 32);
        t->SetMin(Min);
        t->SetMax(Max);
        t->SetFrequency(Frequency);
        return t;
    };

    // ---- View
    TTabSheet* p = FPages[opView];
    // The View page rows start 10 from the top.
    Integer y = 10;
    // Drawn 2 pixels lower than the 21-pixel colour list beside it, so the two line up.
    check(p, &D::chkbgcolour, "chkbgcolour", "Override default image background colour with:", 10, y + 2, 290);
    chkbgcolour->OnClick = [this](TObject* Sender) { chkbgcolourClick(Sender); };
    // A change here previews the colour on the main image right away (cmbbgcolourChange). OK is
    // what stores it.
    cmbbgcolour = b.Add(new TColourList(this), p, "cmbbgcolour", 306, y, 110, 21);
    cmbbgcolour->OnChange = [this](TObject* Sender) { cmbbgcolourChange(Sender); };
    y += 30;
    check(p, &D::chkGridFlatStyle, "chkGridFlatStyle", "Flat style file grid", 10, y);
    check(p, &D::ChkToolbartitles, "ChkToolbartitles", "Display titles on toolbars", 10, y += kRowStep);
    check(p, &D::chkTabCaptionVisible, "chkTabCaptionVisible", "Show title on mode tabs", 10, y += kRowStep);
    check(p, &D::Chkshowhints, "Chkshowhints", "Show Tooltips when hovering mouse over controls", 10, y += kRowStep);
    y += 30;
    // 54 high; the following y += 64 leaves a 10-pixel gap before the next group.
    TGroupBox* widths = b.Group(p, "grpColumnWidths", "Column Widths", 10, y, 430, 54);
    spnFilenameColumnWidth = spin(widths, "spnFilenameColumnWidth", 20, 200, 110, 20);
    b.Caption(widths, "Filenames Mode:", 10, 20, spnFilenameColumnWidth);
    spnIconInfoColumnWidth = spin(widths, "spnIconInfoColumnWidth", 30, 300, 330, 20);
    b.Caption(widths, "Small Thumbs Mode:", 200, 20, spnIconInfoColumnWidth);
    y += 64;
    TGroupBox* background = b.Group(p, "grpToolbarBackground", "Toolbar Background", 10, y, 430, 54);
    edtBackgroundImage = b.Edit(background, "edtBackgroundImage", "", 10, 20, 250);
    // Read-only, so the path changes only through Browse and Clear, which lets StoreAndApply
    // compare it with the stored path.
    edtBackgroundImage->SetReadOnly(true);
    btnbrowse = b.Button(background, "btnbrowse", "Browse", 268, 18, 74, 25);
    btnbrowse->OnClick = [this](TObject* Sender) { btnbrowseClick(Sender); };
    btnclear = b.Button(background, "btnclear", "Clear", 346, 18, 74, 25);
    btnclear->OnClick = [this](TObject* Sender) { btnclearClick(Sender); };
    // Owned by the dialog and used only by btnbrowseClick.
    dlgOpenImage = new TOpenImagoDialog(this);
    dlgOpenImage->SetName("dlgOpenImage");

    // ---- Interface
    p = FPages[opInterface];
    // y = 10 in the argument resets the row position for this page.
    check(p, &D::chkmakenewwinfull, "chkmakenewwinfull", "Resize new image windows to fit image", 10, y = 10);
    check(p, &D::chkShowNewWindowIcon, "chkShowNewWindowIcon", "Show icon in the task bar for each new window", 10,
          y += kRowStep);
    // The extra 34 (rather than kRowStep) leaves room for the 25-pixel button row.
    btnresetwarnings = b.Button(p, "btnresetwarnings", ResetWarningsCaption, 10, y += 34, 200, 25);
    btnHideAllWarnings = b.Button(p, "btnHideAllWarnings", "Cancel All Warnings", 220, y, 200, 25);
    // One handler serves both buttons and tells them apart by Sender.
    for (TButton* button : {btnresetwarnings, btnHideAllWarnings})
        button->OnClick = [this](TObject* Sender) { btnresetwarningsClick(Sender); };
    check(p, &D::chkBeepOnError, "chkBeepOnError", "Beep on error", 10, y += 40);
    check(p, &D::chkBeepOnAction, "chkBeepOnAction", "Beep on action or process completion", 10, y += kRowStep);

    // ---- Thumbnails
    p = FPages[opThumbnails];
    TGroupBox* size = b.Group(p, "grpThumbnailSize", "Standard Thumbnail Size", 10, 6, 430, 150);
    // Width and height run from 40 to 200 in tick steps of 10, the same range FormShow clamps the
    // grid's sizes to.
    trkThumbWidth = track(size, "trkThumbWidth", 40, 200, 10, 10, 20, 200);
    trkThumbHeight = track(size, "trkThumbHeight", 40, 200, 10, 10, 70, 200);
    b.Label(size, "", "Width", 12, 54);
    b.Label(size, "", "Height", 12, 104);
    // A live sample of the thumbnail size: trkThumbHeightChange resizes it to the chosen width and
    // height.
    pnlThumbnailSize = b.Add(new TPanel(this), size, "pnlThumbnailSize", 220, 16, 96, 96);
    pnlThumbnailSize->SetColor(clNavy);
    pnlThumbnailSize->GetFont()->SetColor(clWhite);
    pnlThumbnailSize->SetBevelOuter(bvNone);
    // A dotted red outline inside the sample that marks the small-thumbnail frame; it is re-sized
    // from SmallThumbFrame.
    shpSmallThumb = b.Add(new TShape(this), pnlThumbnailSize, "shpSmallThumb", 0, 0, 45, 45);
    shpSmallThumb->GetPen()->SetColor(clRed);
    shpSmallThumb->GetPen()->SetStyle(psDot);
    shpSmallThumb->GetBrush()->SetStyle(bsClear);
    // Both bars share one handler, which reads both positions, so it does not matter which bar
    // changed.
    for (TTrackBar* t : {trkThumbWidth, trkThumbHeight})
        t->OnChange = [this](TObject* Sender) { trkThumbHeightChange(Sender); };
    y = 166;
    // Filled from DiskCacheItems. DiskCacheItemOf and DiskCacheCountOf convert between the stored
    // count and the list index.
    cmbDiskCacheMaxCount = b.List(p, "cmbDiskCacheMaxCount", 130, y, 200, {});
    for (const char* item : DiskCacheItems) cmbDiskCacheMaxCount->GetItems()->Add(item);
    b.Caption(p, "Disk Cache Size:", 10, y, cmbDiskCacheMaxCount);
    btnClearCache = b.Button(p, "btnClearCache", "Clear Cache", 340, y - 2, 100, 25);
    btnClearCache->OnClick = [this](TObject* Sender) { btnClearCacheClick(Sender); };
    // Index 0 is JPEG and 1 is BMP; FormShow and StoreAndApply map JPEGThumbnails to index 0.
    cmbJPEGThumbnails = b.List(p, "cmbJPEGThumbnails", 130, y += 32, 310,
                               {"JPEG Format (Requires less Disk Space)",
                                "BMP Format (Better Quality and Faster Loading)"});
    b.Caption(p, "Thumb Format:", 10, y, cmbJPEGThumbnails);
    check(p, &D::chkHighThumbQuality, "chkHighThumbQuality", "Display High Quality Thumbnails", 10, y += 34);

    // ---- Slideshow
    p = FPages[opSlideshow];
    TGroupBox* multi = b.Group(p, "grpMultishow", "Multishow Images", 10, 6, 430, 48);
    // Both multishow counts run from 1 to 10.
    spnssvertcount = spin(multi, "spnssvertcount", 1, 10, 80, 18);
    b.Caption(multi, "Vertically:", 10, 18, spnssvertcount);
    spnsshorzcount = spin(multi, "spnsshorzcount", 1, 10, 250, 18);
    b.Caption(multi, " Horizontally:", 160, 18, spnsshorzcount);
    check(p, &D::chkHighlightMultishowSelection, "chkHighlightMultishowSelection", "Highlight current Multishow Image",
          10, y = 62);
    check(p, &D::chkShowSlideshowFilename, "chkShowSlideshowFilename", "Display Filename over image during slideshow",
          10, y += kRowStep);
    check(p, &D::chkSSToolbar, "chkSSToolbar", "Display Slideshow Toolbar", 10, y += kRowStep);
    check(p, &D::chkHideAllDuringSS, "chkHideAllDuringSS", "Switch to full-screen when displaying slideshow", 10,
          y += kRowStep);
    // The label sits 4 pixels below the row top so its text lines up with the 24-pixel speed
    // buttons.
    b.Label(p, "", "Order of File Display:", 10, (y += 30) + 4);
    // Buttons of the main window's order actions: checked as the order is, pressed to change it.
    auto order = [&](const char* Name, const char* Caption, TAction* Action, Integer Left) {
        // Group index 1 makes the three order buttons exclusive. With an action attached, the
        // button follows the action's checked state and runs it when pressed, so the order changes
        // at once rather than on OK.
        TSpeedButton* button = b.Add(new TSpeedButton(this), p, Name, Left, y, 80, 24);
        if (Action) button->SetAction(Action);
        button->SetGroupIndex(1);
        button->SetCaption(Caption);
        if (Action) button->SetDown(Action->GetChecked());
        return button;
    };
    // Without frmMain the button is built with no action and is not shown pressed.
    btnSSForward = order("btnSSForward", "Forward", frmMain ? frmMain->actSSForward : nullptr, 150);
    btnSSBackward = order("btnSSBackward", "Backward", frmMain ? frmMain->actSSBackward : nullptr, 234);
    btnSSRandom = order("btnSSRandom", "Random", frmMain ? frmMain->actSSRandom : nullptr, 318);
    b.Label(p, "", "Delay before displaying next file:", 10, (y += 34) + 4);
    // Delay positions 0..20 in steps of 1; DelayTrackChange copies each move to the main window's
    // delay track.
    DelayTrack = track(p, "DelayTrack", 0, 20, 1, 200, y, 170);
    DelayTrack->OnChange = [this](TObject* Sender) { DelayTrackChange(Sender); };
    // Read-only: its text is copied from the main window's delay edit after the main track has
    // been moved.
    DelayEdit = b.Edit(p, "DelayEdit", "", 376, y + 4, 60);
    DelayEdit->SetReadOnly(true);
    check(p, &D::chkSSLoop, "chkSSLoop", "Loop Slideshow Indefinitely", 10, y += 40);

    // ---- Save
    p = FPages[opSave];
    b.Label(p, "", "Default JPEG Quality Setting:", 10, 14);
    // JPEG quality 1..100; QualityTrackChange writes the number into the edit beside it.
    QualityTrack = track(p, "QualityTrack", 1, 100, 10, 180, 8, 190);
    QualityTrack->OnChange = [this](TObject* Sender) { QualityTrackChange(Sender); };
    EdtalwaysuseJPEGcomp = b.Edit(p, "EdtalwaysuseJPEGcomp", "", 376, 12, 50);
    EdtalwaysuseJPEGcomp->SetReadOnly(true);
    check(p, &D::ChkDefaultJPEGComp, "ChkDefaultJPEGComp", "Never Prompt for JPEG compression setting when saving", 10,
          y = 50);
    check(p, &D::chkAlwaysSaveDefaultBookmarkFile, "chkAlwaysSaveDefaultBookmarkFile",
          "Always save the default Bookmark file", 10, y += kRowStep);
    check(p, &D::chkConfirmBookmarkSaves, "chkConfirmBookmarkSaves", "Confirm before saving bookmark file changes", 10,
          y += kRowStep);
    check(p, &D::chkAdvancedSave, "chkAdvancedSave", "Display advanced image save dialog", 10, y += kRowStep);

    // ---- File Display
    p = FPages[opFileDisplay];
    check(p, &D::chkShowShortcuts, "chkShowShortcuts", "Show Shortcut Files (*.lnk)", 10, y = 8);
    check(p, &D::chkShowHiddenFiles, "chkShowHiddenFiles", "Show Hidden Files", 10, y += kRowStep);
    check(p, &D::chkShowSystemFiles, "chkShowSystemFiles", "Show System Files", 10, y += kRowStep);
    check(p, &D::chkShowTHBFiles, "chkShowTHBFiles", "Show Thumbnail Files (*_thb.*)", 10, y += kRowStep);
    check(p, &D::chkShowDlgProgress, "chkShowDlgProgress",
          "Show progress dialog when moving, copying and deleting files", 10, y += kRowStep);
    check(p, &D::chkHideFileExt, "chkHideFileExt", "Hide file extensions", 10, y += kRowStep);
    cmbFileSizeDetailLevel =
        b.List(p, "cmbFileSizeDetailLevel", 140, y += 30, 300,
               {"Low (Always shown in KB)", "Normal (Shown in KB if over 1KB)",
                "Detailed (Shown in bytes unless over 1MB)"});
    b.Caption(p, "File Size Detail Level:", 10, y, cmbFileSizeDetailLevel);
    TGroupBox* start = b.Group(p, "grpStartDirectory", "Browse Mode Start Directory", 10, y += 34, 430, 80);
    // Both radio buttons share SavelastrdbClick, which enables the folder edit only for "Default
    // to..".
    Savelastrdb = b.Add(new TRadioButton(this), start, "Savelastrdb", 10, 20, 300, 17);
    Savelastrdb->SetCaption("Remember directory from previous session");
    defaultdirrdb = b.Add(new TRadioButton(this), start, "defaultdirrdb", 10, 48, 90, 17);
    defaultdirrdb->SetCaption("Default to..");
    for (TRadioButton* r : {Savelastrdb, defaultdirrdb})
        r->OnClick = [this](TObject* Sender) { SavelastrdbClick(Sender); };
    // Editable, but only enabled while "Default to.." is chosen; StoreAndApply rejects a folder
    // that does not exist.
    Defaultdiredit = b.Edit(start, "Defaultdiredit", "", 104, 46, 230);
    Browsebtn = b.Button(start, "Browsebtn", "Browse..", 340, 44, 80, 25);
    Browsebtn->OnClick = [this](TObject* Sender) { BrowsebtnClick(Sender); };

    // ---- File Functions
    p = FPages[opFileFunctions];
    check(p, &D::Chkconfirmdeletefile, "Chkconfirmdeletefile", "Confirm deletion of files", 10, y = 8);
    check(p, &D::ChkMoveToRecycleBin, "ChkMoveToRecycleBin", "Move files to the trash on deletion", 10, y += kRowStep);
    check(p, &D::chkConfirmDragDrop, "chkConfirmDragDrop", "Confirm all file drag and drop actions", 10, y += kRowStep);
    check(p, &D::chkdirectoryrename, "chkdirectoryrename", "Allow in-place directory renaming", 10, y += kRowStep);
    check(p, &D::chkConfirmQuickMoveFiles, "chkConfirmQuickMoveFiles",
          "Confirm move/copy when using the Quick Move function", 10, y += kRowStep);
    // Turns the four confirmation and trash boxes back on and turns directory renaming off. Only
    // the boxes change; nothing is stored until OK.
    btngeneral = b.Button(p, "btngeneral", "Return to Default", 10, y += 30, 130, 25);
    btngeneral->OnClick = [this](TObject* Sender) { btndefaultsclick(Sender); };
    TGroupBox* clash = b.Group(p, "grpRenameSuffix", "Renaming Clashed Files", 10, y += 40, 430, 54);
    edtRenameSuffix = b.Edit(clash, "edtRenameSuffix", "", 10, 20, 200);
    // Index 0 puts the suffix before the name and 1 after it, matching TRenameAffix::Before.
    cmbRenameSuffix = b.List(clash, "cmbRenameSuffix", 220, 20, 100, {"before", "after"});
    b.Label(clash, "", "the file name", 328, 24);

    // ---- Security
    p = FPages[opSecurity];
    check(p, &D::chkUsePassword, "chkUsePassword", "Prompt for password on open/start-up", 10, y = 10, 260);
    chkUsePassword->OnClick = [this](TObject* Sender) { chkUsePasswordClick(Sender); };
    // Placed 4 pixels higher than the box so the 25-pixel button is centred on its 17-pixel row.
    ChangePWbtn = b.Button(p, "ChangePWbtn", "Change Password..", 280, y - 4, 140, 25);
    ChangePWbtn->OnClick = [this](TObject* Sender) { ChangePWbtnClick(Sender); };
    check(p, &D::chkafterpw, "chkafterpw", "After password run..", 30, y += 32, 140);
    chkafterpw->OnClick = [this](TObject* Sender) { chkafterpwClick(Sender); };
    // Read-only: the program path is filled only by btnafterpwClick, through
    // ChooseEditingApplication.
    edtafterpw = b.Edit(p, "edtafterpw", "", 176, y - 2, 180);
    edtafterpw->SetReadOnly(true);
    btnafterpw = b.Button(p, "btnafterpw", "Browse..", 362, y - 4, 70, 25);
    btnafterpw->OnClick = [this](TObject* Sender) { btnafterpwClick(Sender); };
    check(p, &D::chkfalseext, "chkfalseext", "Also support images with the following false extensions:", 10,
          y += 44);
    chkfalseext->SetHint("If you set this option then Lumora will support images with the specified extension.  This "
                         "allows you to hide images from children and less advanced users.");
    chkfalseext->SetShowHint(true);
    chkfalseext->OnClick = [this](TObject* Sender) { chkfalseextClick(Sender); };
    // A fixed-size, word-wrapped label: 400 by 34 holds about two lines of the mask list from
    // FalseExtensionCaption.
    lblFalseExt = b.Add(new TLabel(this), p, "lblFalseExt", 30, y += 22, 400, 34);
    lblFalseExt->SetAutoSize(false);
    lblFalseExt->SetWordWrap(true);
    lblFalseExt->SetCaption(FalseExtensionCaption(FalseExtensionMasks));
    btnfilerenamer = b.Button(p, "btnfilerenamer", "File Renamer", 30, y += 40, 120, 25);
    btnfilerenamer->OnClick = [this](TObject* Sender) { btnfilerenamerClick(Sender); };

    // ---- Other
    p = FPages[opOther];
    y = 6;
    check(p, &D::chkUseWindowsMoveCopy, "chkUseWindowsMoveCopy",
          "Use the system's own copying for moving/copying of files", 10, y);
    check(p, &D::chkLaunch16bitNames, "chkLaunch16bitNames", "Use short (8.3) filenames when launching", 10,
          y += kRowStep);
    check(p, &D::chkDoubleCheck_CDROM, "chkDoubleCheck_CDROM", "Double check CD/DVD drive errors", 10, y += kRowStep);
    check(p, &D::chkFlashAppBeforeVidCap, "chkFlashAppBeforeVidCap", "Flash application before Video Capture", 10,
          y += kRowStep);
    check(p, &D::chkcancancel, "chkcancancel", "Selecting new image cancels loading of current image", 10,
          y += kRowStep);
    check(p, &D::chkHideFlyoversInFS, "chkHideFlyoversInFS", "Hide flyover tools in full-screen mode", 10,
          y += kRowStep);
    check(p, &D::chkNoTextFileTitles, "chkNoTextFileTitles", "Do not add titles to text files when printing", 10,
          y += kRowStep);
    check(p, &D::chkConfirmClosure, "chkConfirmClosure", "Confirm closure of the application", 10, y += kRowStep);
    check(p, &D::chkusemousewheel, "chkusemousewheel", "Enable support for Wheel Mouse navigation", 10, y += kRowStep);
    // Three items; FormShow clamps ZoomQuality to 0..2 to pick one.
    cmbZoomQuality = b.List(p, "cmbZoomQuality", 220, y += 30, 220,
                            {"Low Quality", "High Quality, Delayed Display", "High Quality"});
    b.Caption(p, "Image Zoom Quality (display only):", 10, y, cmbZoomQuality);

    // Settings with nothing to act on here are kept in the settings file and shown greyed, each
    // saying why, so that a user sees they are not forgotten but do nothing.
    for (const TInertBox& inert : kInertBoxes) {
        TCheckBox* box = this->*inert.Box;
        box->SetEnabled(false);
        box->SetHint(inert.Reason);
        box->SetShowHint(true);
    }

    // ---- Database (hidden)
    p = FPages[opDatabase];
    // FormShow hides this page's tab each time. Of its boxes only chkConfirmFileInsert is in
    // kPlainBoxes; the others are never loaded or stored, so OK leaves their settings alone.
    check(p, &D::chkConfirmFileInsert, "chkConfirmFileInsert", "Confirm insertion of files into the database", 10,
          y = 8);
    check(p, &D::Chkdeleteblobsource, "Chkdeleteblobsource", "Delete source files stored in the database", 10,
          y += kRowStep);
    check(p, &D::chkCreateCheckSumOnInsertion, "chkCreateCheckSumOnInsertion", "Create checksums on insertion", 10,
          y += kRowStep);
    check(p, &D::chkCheckCheckSumOnInsertion, "chkCheckCheckSumOnInsertion", "Check checksums on insertion", 10,
          y += kRowStep);
    check(p, &D::chkDisplaySourceDirsInQuickMove, "chkDisplaySourceDirsInQuickMove",
          "Display source directories in Quick Move", 10, y += kRowStep);
    // The two storage choices share RDBSaveThumb, which enables the unavailable-files box unless
    // "Never" is chosen.
    rdbDBThumbNever = b.Add(new TRadioButton(this), p, "rdbDBThumbNever", 10, y += 30, 200, 17);
    rdbDBThumbNever->SetCaption("Never store thumbnails");
    rdbDBThumbAlways = b.Add(new TRadioButton(this), p, "rdbDBThumbAlways", 220, y, 200, 17);
    rdbDBThumbAlways->SetCaption("Always store thumbnails");
    for (TRadioButton* r : {rdbDBThumbNever, rdbDBThumbAlways})
        r->OnClick = [this](TObject* Sender) { RDBSaveThumb(Sender); };
    check(p, &D::chkNoShowUnavailableFiles, "chkNoShowUnavailableFiles", "Do not show unavailable files", 10,
          y += kRowStep);
    btnsourcedirs = b.Button(p, "btnsourcedirs", "Source Directories..", 10, y += 30, 150, 25);
    btnsourcedirs->OnClick = [this](TObject* Sender) { btnsourcedirsClick(Sender); };

    // The dialog opens on View; FormShow sets this again on every show.
    pcoptions->SetActivePage(FPages[opView]);
}

// ---------------------------------------------------------------------------------------------
// Showing

void TdlgOptions::FormShow(TObject* Sender) {
    // Kept false while the controls are loaded, so handlers that loading sets off neither preview
    // a colour on the main image nor disable Cancel.
    FShown = false;
    TfrmMain* m = frmMain;
    const TLumoraSettings& s = m->Settings;
    // Hidden on every show, so the database page can never be reached through a tab.
    FPages[opDatabase]->SetTabVisible(false);
    pcoptions->SetActivePage(FPages[opView]);

    // Loads every table box at once; Inverted flips the boxes that show the opposite of their
    // setting.
    for (const TPlainBox& row : kPlainBoxes) (this->*row.Box)->SetChecked((s.*row.Field) != row.Inverted);

    // View.
    chkbgcolour->SetChecked(s.BackgroundColour != 0);
    if (s.BackgroundColour != 0) cmbbgcolour->SetChosenColour(s.BackgroundColour);
    cmbbgcolour->SetEnabled(chkbgcolour->GetChecked());
    // Taken from the live grid and label rather than from settings, so the boxes show what is on
    // screen; a missing title label shows as unchecked.
    chkGridFlatStyle->SetChecked(m->FileGrid->GetLookAndFeel() == lfFlat);
    ChkToolbartitles->SetChecked(m->lbltitle && m->lbltitle->GetVisible());
    chkTabCaptionVisible->SetChecked(s.TabCaptionsVisible);
    Chkshowhints->SetChecked(Application->GetShowHint());
    // Clamped to the spin ranges, e.g. a grid width of 10 shows as 20.
    spnFilenameColumnWidth->SetValue(Clamp(m->ThumbGrid->GetFilenameColumnWidth(), 20, 200));
    spnIconInfoColumnWidth->SetValue(Clamp(m->ThumbGrid->GetIconInfoColumnWidth(), 30, 300));
    edtBackgroundImage->SetText(s.BackgroundImage);

    // Thumbnails.
    trkThumbWidth->SetPosition(Clamp(m->ThumbGrid->GetThumbnailWidth(), 40, 200));
    trkThumbHeight->SetPosition(Clamp(m->ThumbGrid->GetThumbnailHeight(), 40, 200));
    // Called directly so the size sample matches the positions set just above.
    trkThumbHeightChange(trkThumbHeight);
    cmbDiskCacheMaxCount->SetItemIndex(DiskCacheItemOf(s.DiskCacheMaxCount));
    cmbJPEGThumbnails->SetItemIndex(s.JPEGThumbnails ? 0 : 1);
    chkHighThumbQuality->SetChecked(m->ThumbGrid->ThumbQualityHigh);

    // Slideshow: the delay starts at the main window's without moving it.
    spnssvertcount->SetValue(s.SSMultiVert);
    spnsshorzcount->SetValue(s.SSMultiHorz);
    chkHighlightMultishowSelection->SetChecked(m->imgMultiView->GetVisibleSelection());
    chkSSToolbar->SetChecked(s.ToolbarVisible[ToolbarEntryIndex("Slideshow")]);
    {
        // The handler is detached while the position is set; otherwise DelayTrackChange would run
        // and write the value straight back into the main window's track.
        TNotifyEvent change = std::move(DelayTrack->OnChange);
        DelayTrack->OnChange = nullptr;
        DelayTrack->SetPosition(m->DelayTrack->GetPosition());
        DelayTrack->OnChange = std::move(change);
    }
    // The edit copies the main window's text rather than formatting the position itself.
    DelayEdit->SetText(m->DelayEdit->GetText());
    chkSSLoop->SetChecked(m->GridControl->LoopSlideshow);

    // Save.
    QualityTrack->SetPosition(Clamp(s.DefaultJPEGQuality, 1, 100));
    // Called directly so the quality edit shows the position that was just loaded.
    QualityTrackChange(QualityTrack);

    // File display.
    chkShowHiddenFiles->SetChecked(s.ShowHiddenFiles);
    chkHideFileExt->SetChecked(m->ThumbGrid->HideFileExtensions);
    cmbFileSizeDetailLevel->SetItemIndex(Clamp(s.FileSizeDetailLevel, 0, 2));
    // With "remember" chosen the folder edit is blank; otherwise it shows the stored LastDir as
    // the default folder.
    if (s.SaveLastDirectory) {
        Savelastrdb->SetChecked(true);
        Defaultdiredit->SetText("");
    } else {
        defaultdirrdb->SetChecked(true);
        Defaultdiredit->SetText(s.LastDir);
    }
    Defaultdiredit->SetEnabled(!Savelastrdb->GetChecked());

    // File functions.
    chkdirectoryrename->SetChecked(!m->DirTree->GetReadOnly());
    // Falls back to "before". SplitRenameSuffix decides the side only when it finds suffix text.
    cmbRenameSuffix->SetItemIndex(0);
    const TRenameAffix affix = SplitRenameSuffix(s.RenameSuffix);
    edtRenameSuffix->SetText(affix.Text);
    if (!affix.Text.empty()) cmbRenameSuffix->SetItemIndex(affix.Before ? 0 : 1);

    // Security.
    chkUsePassword->SetChecked(AccessPasswordIsSet(s.TwainHandle));
    // Run directly so the dependent controls are enabled to match; FShown is still false, so
    // Cancel stays enabled.
    chkUsePasswordClick(chkUsePassword);
    chkafterpw->SetChecked(!s.AfterPWApp.empty());
    edtafterpw->SetText(s.AfterPWApp);
    chkafterpwClick(chkafterpw);

    // Other.
    cmbZoomQuality->SetItemIndex(Clamp(s.ZoomQuality, 0, 2));

    // Passes a callback that shows warning Number through the main window's showwarning.
    AskDialogShowHint(this, [m](int Number) { m->showwarning(Number, true, true, 0); });
    // From here on the handlers act on the main window.
    FShown = true;
}

// ---------------------------------------------------------------------------------------------
// OK and Cancel

void TdlgOptions::OKBtnClick(TObject* Sender) {
    // On failure nothing is written and the dialog stays open. Settings stored before the folder
    // check keep their new values in memory.
    if (!StoreAndApply()) return;
    // Writes the settings that StoreAndApply has just filled.
    frmMain->writereg();
    SetModalResult(mrOk);
}

// Copies each control into Settings and pushes most of them into the main window at once. Returns
// false only when "Default to.." names a folder that does not exist.
bool TdlgOptions::StoreAndApply() {
    TfrmMain* m = frmMain;
    TLumoraSettings& s = m->Settings;
    // The next listing follows the new hidden and system settings.
    if (dmTempDB) dmTempDB->SetAttributeFilterCache(0);

    for (const TPlainBox& row : kPlainBoxes) s.*row.Field = (this->*row.Box)->GetChecked() != row.Inverted;

    // View.
    m->FileGrid->SetLookAndFeel(chkGridFlatStyle->GetChecked() ? lfFlat : lfStandard);
    s.ToolbarTitles = ChkToolbartitles->GetChecked();
    // Rebuilds the titles only when they differ from what is shown, or when there is no title
    // label to compare with.
    if (!m->lbltitle || m->lbltitle->GetVisible() != s.ToolbarTitles) m->DisplayToolbarTitles(s.ToolbarTitles);
    s.TabCaptionsVisible = chkTabCaptionVisible->GetChecked();
    m->SetTabCaptionVisibility(s.TabCaptionsVisible);
    s.ShowHints = Chkshowhints->GetChecked();
    Application->SetShowHint(s.ShowHints);
    s.FilenameColumnWidth = spnFilenameColumnWidth->GetValue();
    m->ThumbGrid->SetFilenameColumnWidth(s.FilenameColumnWidth);
    s.IconInfoColumnWidth = spnIconInfoColumnWidth->GetValue();
    m->ThumbGrid->SetIconInfoColumnWidth(s.IconInfoColumnWidth);

    // Thumbnails.
    s.ThumbnailWidth = trkThumbWidth->GetPosition();
    s.ThumbnailHeight = trkThumbHeight->GetPosition();
    m->ThumbGrid->SetThumbnailWidth(s.ThumbnailWidth);
    m->ThumbGrid->SetThumbnailHeight(s.ThumbnailHeight);
    // The list index is turned back into a count by DiskCacheCountOf.
    s.DiskCacheMaxCount = DiskCacheCountOf(cmbDiskCacheMaxCount->GetItemIndex());
    m->ThumbGrid->SetDiskCacheMaxCacheCount(s.DiskCacheMaxCount);
    // Any index other than 0, including -1 for no choice, stores BMP.
    s.JPEGThumbnails = cmbJPEGThumbnails->GetItemIndex() == 0;
    m->ThumbGrid->SetJPEGThumbnails(s.JPEGThumbnails);
    s.ThumbQualityHigh = chkHighThumbQuality->GetChecked();
    m->ThumbGrid->ThumbQualityHigh = s.ThumbQualityHigh;

    // Slideshow.
    s.SSMultiVert = spnssvertcount->GetValue();
    s.SSMultiHorz = spnsshorzcount->GetValue();
    s.ShowPositionInMultiShow = chkHighlightMultishowSelection->GetChecked();
    m->imgMultiView->SetVisibleSelection(s.ShowPositionInMultiShow);
    const int ss = ToolbarEntryIndex("Slideshow");
    // The toolbar layout is rebuilt only when the slideshow bar's visibility actually changed.
    if (s.ToolbarVisible[ss] != chkSSToolbar->GetChecked()) {
        s.ToolbarVisible[ss] = chkSSToolbar->GetChecked();
        m->UpdateToolbarDisplay();
    }
    // Loop mode is switched only on a change, through the main window's own routine.
    if (chkSSLoop->GetChecked() != m->GridControl->LoopSlideshow) m->ActivateSSLoop(chkSSLoop->GetChecked());

    // Save.
    s.DefaultJPEGQuality = QualityTrack->GetPosition();

    // File display.
    const bool hidden = s.ShowHiddenFiles;
    s.ShowHiddenFiles = chkShowHiddenFiles->GetChecked();
    if (hidden != s.ShowHiddenFiles) m->SetDirTreeHiddenFilesVisible();
    s.HideFileExt = chkHideFileExt->GetChecked();
    m->ThumbGrid->HideFileExtensions = s.HideFileExt;
    s.FileSizeDetailLevel = cmbFileSizeDetailLevel->GetItemIndex();

    // File functions.
    s.DirectoryRenaming = chkdirectoryrename->GetChecked();
    m->DirTree->SetReadOnly(!s.DirectoryRenaming);
    // JoinRenameSuffix also receives the current stored suffix along with the text and the
    // before/after choice.
    s.RenameSuffix = JoinRenameSuffix({edtRenameSuffix->GetText(), cmbRenameSuffix->GetItemIndex() == 0},
                                      s.RenameSuffix);

    // Other.
    s.ZoomQuality = cmbZoomQuality->GetItemIndex() < 0 ? s.ZoomQuality : cmbZoomQuality->GetItemIndex();
    m->setzoomproperties();

    // The toolbar background and the image background colour.
    if (edtBackgroundImage->GetText() != s.BackgroundImage) {
        s.BackgroundImage = edtBackgroundImage->GetText();
        if (!m->LoadToolbarBackground(s.BackgroundImage))
            MessageDlg("Error loading your background file!", mtWarning, {mbOK}, 0);
    }
    // A checked box stores and applies the colour only when it differs from the stored one. An
    // unchecked box stores 0 and clears any preview.
    if (chkbgcolour->GetChecked()) {
        if (cmbbgcolour->GetChosenColour() != s.BackgroundColour) {
            s.BackgroundColour = cmbbgcolour->GetChosenColour();
            m->SetImageBackground(s.BackgroundColour);
        }
    } else {
        m->SetImageBackground(0);
        s.BackgroundColour = 0;
    }

    // The password values.
    StoreAccessPasswordOptions(chkUsePassword->GetChecked(), chkafterpw->GetChecked(), edtafterpw->GetText(),
                               s.TwainHandle, s.AfterPWApp);

    // The start folder.
    if (defaultdirrdb->GetChecked() && !DirectoryExists(Defaultdiredit->GetText())) {
        MessageDlg("The directory that you have entered as the default directory for Browse mode is not valid.",
                   mtWarning, {mbOK}, 0);
        return false;
    }
    // LastDir is overwritten only when "Default to.." is chosen; with "remember" it keeps the last
    // folder used.
    s.SaveLastDirectory = Savelastrdb->GetChecked();
    if (defaultdirrdb->GetChecked()) s.LastDir = Defaultdiredit->GetText();
    return true;
}

// Undoes a colour preview by applying the stored colour again; other settings were never stored,
// so there is nothing else to undo.
void TdlgOptions::btncancelClick(TObject* Sender) {
    frmMain->SetImageBackground(frmMain->Settings.BackgroundColour);
}

// Finds the index of the active page. A help context of 0 opens no help.
void TdlgOptions::HelpBtnClick(TObject* Sender) {
    for (Integer i = 0; i < OptionsPageCount; ++i)
        if (pcoptions->GetActivePage() == FPages[i]) {
            if (const Integer context = OptionsHelpContext(i)) Application->HelpContext(context);
            return;
        }
}

// ---------------------------------------------------------------------------------------------
// The pages' own handlers

void TdlgOptions::chkbgcolourClick(TObject* Sender) {
    // Then previews at once: unchecking clears the main image background, and checking applies the
    // chosen colour.
    cmbbgcolour->SetEnabled(chkbgcolour->GetChecked());
    cmbbgcolourChange(Sender);
}

void TdlgOptions::cmbbgcolourChange(TObject* Sender) {
    // Skipped while FormShow is loading the controls.
    if (!FShown) return;
    TfrmMain* m = frmMain;
    if (!chkbgcolour->GetChecked()) {
        m->SetImageBackground(0);
        return;
    }
    const TColor stored = m->Settings.BackgroundColour;
    // Read before PickColour, which receives the stored colour.
    const bool other = cmbbgcolour->GetItemIndex() == TColourList::OtherItem;
    const TColor colour = cmbbgcolour->PickColour(stored);
    cmbbgcolour->Invalidate();
    // A cancelled colour dialog shows the stored colour again and leaves the view as it is.
    if (other && colour == stored) return;
    // Only a preview on the main image; Settings change on OK, and Cancel puts the stored colour
    // back.
    m->imgimage->SetBackground(colour);
}

void TdlgOptions::btnbrowseClick(TObject* Sender) {
    // A cancelled dialog leaves the edit as it was.
    if (!dlgOpenImage->Execute()) return;
    const std::string chosen = dlgOpenImage->GetFileName();
    edtBackgroundImage->SetText(chosen);
    // Compared in upper case, so "sky.bmp" and "SKY.BMP" are both kept as they are.
    if (UpperCase(ExtractFileExt(chosen)) == ".BMP") return;
    // Cancel here keeps the chosen non-bitmap path in the edit.
    if (MessageDlg("The file you have selected is not a bitmap, Lumora will create a bitmap copy of this image!",
                   mtInformation, {mbOK, mbCancel}, 0) != mrOk)
        return;
    // The copy gets the original's name with a .bmp extension, in the folder that
    // frmMain->GetFolder(4) returns; e.g. "sky.png" becomes "sky.bmp" there.
    const std::string copy = frmMain->GetFolder(4) + ChangeFileExt(ExtractFileName(chosen), ".bmp");
    edtBackgroundImage->SetText(copy);
    // If conversion fails the edit is cleared, so OK stores no background image (or clears one
    // that was set).
    if (!frmMain->ImgFunc->ConvertImageFile(chosen, copy, true, 75)) edtBackgroundImage->SetText("");
}

void TdlgOptions::btnclearClick(TObject* Sender) { edtBackgroundImage->SetText(""); }

// Acts on Settings at once, so Cancel does not undo it. Reset turns tips on start and every
// warning on; the other button turns them all off. GetStarted becomes true either way.
void TdlgOptions::btnresetwarningsClick(TObject* Sender) {
    const bool reset = Sender == btnresetwarnings;
    TLumoraSettings& s = frmMain->Settings;
    s.TipsOnStart = reset;
    s.GetStarted = true;
    s.WarningVisible.fill(reset);
}

// The sample panel takes the chosen size exactly, e.g. 120 by 90. Its caption and small-thumb
// outline come from ThumbSizeCaption and SmallThumbFrame.
void TdlgOptions::trkThumbHeightChange(TObject* Sender) {
    const Integer w = trkThumbWidth->GetPosition();
    const Integer h = trkThumbHeight->GetPosition();
    pnlThumbnailSize->SetWidth(w);
    pnlThumbnailSize->SetHeight(h);
    pnlThumbnailSize->SetCaption(ThumbSizeCaption(w, h));
    const TPoint frame = SmallThumbFrame(w, h);
    shpSmallThumb->SetBounds(0, 0, frame.X, frame.Y);
}

void TdlgOptions::btnClearCacheClick(TObject* Sender) {
    // The hourglass cursor stays while both caches are cleared; clearing happens at once, not on
    // OK.
    TScreenCursor cursor(crHourGlass);
    frmMain->ThumbGrid->ClearMemoryCache();
    frmMain->ThumbGrid->ClearDiskCache();
}

// Moves the main window's delay track live, so the delay changes even if the dialog is then
// cancelled.
void TdlgOptions::DelayTrackChange(TObject* Sender) {
    frmMain->DelayTrack->SetPosition(DelayTrack->GetPosition());
    DelayEdit->SetText(frmMain->DelayEdit->GetText());
}

void TdlgOptions::QualityTrackChange(TObject* Sender) {
    EdtalwaysuseJPEGcomp->SetText(IntToStr(QualityTrack->GetPosition()));
}

// Choosing "Default to.." fills the edit with the stored LastDir; choosing "remember" blanks it.
void TdlgOptions::SavelastrdbClick(TObject* Sender) {
    const bool own = !Savelastrdb->GetChecked();
    Defaultdiredit->SetEnabled(own);
    Defaultdiredit->SetText(own ? frmMain->Settings.LastDir : std::string());
}

void TdlgOptions::BrowsebtnClick(TObject* Sender) {
    // Browsing implies choosing a default folder, so that radio button is checked first; the
    // folder is used only when the folder dialog returns true.
    defaultdirrdb->SetChecked(true);
    std::string folder;
    if (dlgOpenDirectory->AskDirectory(folder, Defaultdiredit->GetText(), false, "Please select a default directory"))
        Defaultdiredit->SetText(folder);
    // Brings the options dialog back on top after the folder dialog.
    BringToFront();
}

void TdlgOptions::btndefaultsclick(TObject* Sender) {
    for (TCheckBox* box : {Chkconfirmdeletefile, chkConfirmDragDrop, ChkMoveToRecycleBin, chkConfirmQuickMoveFiles})
        box->SetChecked(true);
    chkdirectoryrename->SetChecked(false);
}

// Enables the password button and the after-password box to match the password box.
void TdlgOptions::chkUsePasswordClick(TObject* Sender) {
    const bool on = chkUsePassword->GetChecked();
    ChangePWbtn->SetEnabled(on);
    chkafterpw->SetEnabled(on);
    // Once shown, a change of the password can only be left with OK.
    if (FShown) btncancel->SetEnabled(false);
}

// Acts on Settings at once, outside the OK path.
void TdlgOptions::ChangePWbtnClick(TObject* Sender) { ChangeAccessPassword(frmMain->Settings.TwainHandle); }

void TdlgOptions::chkafterpwClick(TObject* Sender) {
    // A disabled box (password off) keeps the program edit and its button disabled even when it is
    // checked.
    const bool on = chkafterpw->GetChecked() && chkafterpw->GetEnabled();
    edtafterpw->SetEnabled(on);
    btnafterpw->SetEnabled(on);
}

// An empty result, such as a cancelled choice, keeps the current program.
void TdlgOptions::btnafterpwClick(TObject* Sender) {
    const std::string program = ChooseEditingApplication();
    if (!program.empty()) edtafterpw->SetText(program);
}

void TdlgOptions::btnfilerenamerClick(TObject* Sender) {
    // Uses the box as it stands now, even though OK has not stored it yet.
    const bool falseExtensions = chkfalseext->GetChecked();
    ShowDialogOnce<TdlgAutoRename_LM>([&](TdlgAutoRename_LM* Renamer) { Renamer->FalseExtensionsOn = falseExtensions; });
}

void TdlgOptions::RDBSaveThumb(TObject* Sender) {
    // Showing unavailable files is a choice only when thumbnails are stored; "Never" disables the
    // box.
    chkNoShowUnavailableFiles->SetEnabled(!rdbDBThumbNever->GetChecked());
}
