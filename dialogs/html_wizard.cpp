// The HTML index wizard's form and its pages; the run is html_wizard_run.cpp.

#include "dialogs/html_wizard.h"

#include <algorithm>
#include <cstdio>

#include "dialogs/export_window.h"
#include "dialogs/open_directory.h"
#include "framework/comctrls.h"
#include "framework/dialog_service.h"
#include "framework/dialogs.h"
#include "framework/edit_controls.h"
#include "framework/file_utils.h"
#include "framework/list_controls.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"
#include "imaging/dialogs/dialog_building.h"
#include "imaging/dialogs/img_file_dialogs.h"

namespace {

// One help topic serves both the form's own help context and btnHelpClick, so F1 and the Help
// button open the same page.
constexpr Integer kHtmlWizardHelpContext = 139;
// The step each page shows in the caption (0: the finish page, which shows none).
constexpr Integer kSteps[TdlgHTMLWizard::PageCount] = {1, 2, 3, 3, 4, 5, 6, 7, 8, 0};

// Each pair of fields is a caption and its pattern list, giving three choices with the combined
// GIF and JPEG entry first. BrowseImage uses it for the background, previous, next and
// no-thumbnail pictures.
const char* const kImageFilter = "Image files|*.gif; *.jpeg; *.jpg;|GIF Files|*.gif|JPEG Files|*.jpeg; *.jpg;";

}  // namespace

// Everything is built inside BuildComponents. After the ten pages exist, the constructor fills the
// picture edits from the program folder, syncs the enabled states and sets the colour swatches, so
// the form opens consistent with its default checks.
TdlgHTMLWizard::TdlgHTMLWizard(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] {
        SetName("dlgHTMLWizard");
        SetCaption("HTML Index Wizard");
        SetBorderStyle(bsDialog);
        SetBorderIcons({biSystemMenu});
        SetPosition(poScreenCenter);
        SetHelpContext(kHtmlWizardHelpContext);
        SetClientWidth(520);
        TDialogBuilder b(this);
        pgcHTML = b.Add(new TPageControl(this), this, "pgcHTML", 0, 0, 520, 330);
        // The tabs are hidden so the user can move only with Previous and Next. Those buttons go
        // through FollowingPage, which skips whichever of the web and local option pages does not
        // apply.
        for (Integer i = 0; i < PageCount; ++i) {
            TabSheet[i] = b.Page(pgcHTML, "TabSheet" + std::to_string(i + 1), "Step");
            TabSheet[i]->SetTabVisible(false);
        }
        auto radio = [&](TWinControl* Parent, const char* Name, const char* Caption, Integer Left, Integer Top) {
            auto* r = b.Add(new TRadioButton(this), Parent, Name, Left, Top, 480, 20);
            r->SetCaption(Caption);
            return r;
        };
        auto check = [&](TWinControl* Parent, const char* Name, const char* Caption, Integer Left, Integer Top) {
            auto* c = b.Add(new TCheckBox(this), Parent, Name, Left, Top, 480, 20);
            c->SetCaption(Caption);
            return c;
        };
        // Each spin edit gets a label at x 20, moved down 3 pixels to line up with the edit's
        // text, and the spin edit itself at x 280. Min, Max, Step and the starting Value are set
        // in that order, so the value is checked against its range.
        auto spin = [&](TWinControl* Parent, const char* Name, const char* Caption, Integer Top, Integer Min,
                        Integer Max, Integer Step, Integer Value) {
            b.Label(Parent, "", Caption, 20, Top + 3);
            auto* s = b.Add(new TSpinEdit(this), Parent, Name, 280, Top, 64, 22);
            s->SetMinValue(Min);
            s->SetMaxValue(Max);
            s->SetIncrement(Step);
            s->SetValue(Value);
            return s;
        };

        // 1 welcome
        TTabSheet* p = TabSheet[0];
        b.Label(p, "", "Welcome to the HTML Wizard!", 20, 16);
        rdbAllFiles = radio(p, "rdbAllFiles", "All Files in the current mode", 20, 60);
        rdbselectedfiles = radio(p, "rdbselectedfiles", "Selected Files in the current mode", 20, 84);
        chkOnlyHTMLImages =
            check(p, "chkOnlyHTMLImages", "Only include files that can be displayed in a browser (*.gif,*.jpeg,*.jpg)",
                  20, 130);
        chkconvertimages =
            check(p, "chkconvertimages", "Convert non-compatible images to JPEG (Website Publishing Only)", 20, 156);
        rdbAllFiles->SetChecked(true);
        chkOnlyHTMLImages->SetChecked(true);

        // 2 kind
        p = TabSheet[1];
        b.Label(p, "", "How will this HTML thumbnail index be used?", 20, 16);
        rdbInternet = radio(p, "rdbInternet", "Publishing on an Internet Web Site", 20, 60);
        rdblocalsite = radio(p, "rdblocalsite", "As an index to files on my computer", 20, 84);
        rdbInternet->SetChecked(true);

        // 3 web options
        p = TabSheet[2];
        b.Label(p, "", "Please specify the directory where you would like to create your HTML thumbnail index", 20, 16);
        edtSaveHTMLDirectory = b.Edit(p, "edtSaveHTMLDirectory", "", 20, 44, 380);
        BitBtn4 = b.Button(p, "BitBtn4", "Browse..", 410, 42, 80, 25);
        BitBtn4->OnClick = [this](TObject* Sender) { BitBtn4Click(Sender); };
        b.Label(p, "", "Main HTML page name:", 20, 90);
        edtHTMLName = b.Edit(p, "edtHTMLName", "Index.html", 20, 110, 200);

        // 4 local options
        p = TabSheet[3];
        b.Label(p, "", "Main HTML page file:", 20, 16);
        edtHTMLfile = b.Edit(p, "edtHTMLfile", "", 20, 40, 380);
        btnhtmlbrowse = b.Button(p, "btnhtmlbrowse", "Browse..", 410, 38, 80, 25);
        btnhtmlbrowse->OnClick = [this](TObject* Sender) { btnbrowse(Sender); };
        // Despite its name this is a radio button on the same page as rdbSaveToImageDir, so the
        // two form one group and checking one clears the other.
        Chksavetohtmldir = radio(p, "Chksavetohtmldir", "Save thumbnails to same directory as HTML files", 20, 90);
        rdbSaveToImageDir =
            radio(p, "rdbSaveToImageDir", "Save thumbnails to their respective image directories", 20, 114);
        Chksavetohtmldir->SetChecked(true);
        // The default HTML file name is filled when this page shows. pgcHTMLChange also calls
        // TabSheet4Show for page 3, so a move made in code fills it too.
        TabSheet[3]->OnShow = [this](TObject* Sender) { TabSheet4Show(Sender); };

        // 5 layout
        p = TabSheet[4];
        rdbcolumns = radio(p, "rdbcolumns",
                           "Thumbnails should be aligned in multiple columns (without file descriptions)", 20, 16);
        rdbdescr =
            radio(p, "rdbdescr", "Thumbnails should be aligned in a single column with file descriptions", 20, 40);
        // Both layout radios share one handler, so spnhorzthumbno is enabled only while the
        // multi-column layout is chosen.
        rdbcolumns->OnClick = [this](TObject* Sender) { rdbcolumnsClick(Sender); };
        rdbdescr->OnClick = [this](TObject* Sender) { rdbcolumnsClick(Sender); };
        spnhorzthumbno = spin(p, "spnhorzthumbno", "Number of Horizontal Rows:", 80, 1, 20, 1, 5);
        spnVertthumbno = spin(p, "spnVertthumbno", "Number of Vertical Rows::", 110, 1, 20, 1, 5);
        chkdontshowfilenames =
            check(p, "chkdontshowfilenames", "Do not show file names (only thumbnails and/or descriptions)", 20, 150);
        chkBorder = check(p, "chkBorder", "Show visible grid between rows and columns", 20, 176);
        rdbcolumns->SetChecked(true);

        // 6 thumbnails
        p = TabSheet[5];
        SpnThumbW = spin(p, "SpnThumbW", "Width:", 20, 20, 900, 10, 100);
        SpnThumbH = spin(p, "SpnThumbH", "Height:", 50, 20, 900, 10, 100);
        spnImageborder = spin(p, "spnImageborder", "Thumbnail border width (Pixels):", 90, 0, 9, 1, 2);
        b.Label(p, "", "Thumbnail JPEG Quality Setting:", 20, 133);
        // The quality edit is read-only, so its text changes only through btnchangejpegClick.
        edtJpegSetting = b.Edit(p, "edtJpegSetting", "70", 280, 130, 64);
        edtJpegSetting->SetReadOnly(true);
        btnchangejpeg = b.Button(p, "btnchangejpeg", "Change", 352, 128, 70, 25);
        btnchangejpeg->OnClick = [this](TObject* Sender) { btnchangejpegClick(Sender); };

        // 7 colours
        p = TabSheet[6];
        // Each row holds the edit's name, its label and its default hex text. The edits array
        // points at the member fields, so the loop stores each new edit straight into its field.
        const char* colourNames[4][3] = {{"edtbodytext", "Body Text:", "#FFFFFF"},
                                         {"edtbgcolor", "Background:", "#000000"},
                                         {"edtlink", "Links:", "#FF0000"},
                                         {"edtvlink", "Visited Links:", "#FF8080"}};
        TEdit** edits[4] = {&edtbodytext, &edtbgcolor, &edtlink, &edtvlink};
        for (Integer i = 0; i < 4; ++i) {
            const Integer top = 20 + i * 40;
            b.Label(p, "", colourNames[i][1], 20, top + 3);
            *edits[i] = b.Edit(p, colourNames[i][0], colourNames[i][2], 140, top, 90);
            pnlColour[i] = b.Add(new TPanel(this), p, "pnlColour" + std::to_string(i + 1), 240, top, 40, 22);
            pnlColour[i]->SetCaption("");
            btnchangecolour[i] =
                b.Button(p, "btnchangecolour" + std::to_string(i + 1), "Change..", 290, top - 1, 80, 25);
            // All four Change buttons share one handler, which finds the row by comparing Sender
            // with btnchangecolour[i].
            btnchangecolour[i]->OnClick = [this](TObject* Sender) { btnchangecolour1Click(Sender); };
        }

        // 8 custom options 1
        p = TabSheet[7];
        chkCustomHeading = check(p, "chkCustomHeading", "Use a custom heading", 20, 12);
        chkCustomHeading->OnClick = [this](TObject* Sender) { chkCustomHeadingClick(Sender); };
        edtheading = b.Edit(p, "edtheading", "", 40, 36, 300);
        Cmbheadingsize = b.List(p, "Cmbheadingsize", 350, 36, 130, {"H1 (Largest)", "H2", "H3", "H4 (Smallest)"});
        // Index 2 selects "H3" as the default heading size.
        Cmbheadingsize->SetItemIndex(2);
        chkaddHPLink = check(p, "chkaddHPLink", "Add a link to your home page", 20, 76);
        chkaddHPLink->OnClick = [this](TObject* Sender) { chkaddHPLinkClick(Sender); };
        b.Label(p, "", "Link Text:", 40, 103);
        edthpname = b.Edit(p, "edthpname", "Return to Home Page", 120, 100, 300);
        b.Label(p, "", "Link:", 40, 131);
        edthplink = b.Edit(p, "edthplink", "", 120, 128, 300);
        chkBackgroundImage = check(p, "chkBackgroundImage", "Use Background Image", 20, 170);
        Edtbgimage = b.Edit(p, "Edtbgimage", "", 40, 194, 360);
        Edtbgimage->SetReadOnly(true);
        btnbgimage = b.Button(p, "btnbgimage", "Browse", 410, 192, 80, 25);
        // The background, previous, next and no-thumbnail Browse buttons all use
        // btnpreviousbrowseClick, which picks the edit and check box from Sender.
        btnbgimage->OnClick = [this](TObject* Sender) { btnpreviousbrowseClick(Sender); };

        // 9 custom options 2
        p = TabSheet[8];
        chkLinkButtons = check(p, "chkLinkButtons", "Use custom images for Previous/Next Page Links:", 20, 12);
        b.Label(p, "", "Previous:", 40, 41);
        edtpreviousfile = b.Edit(p, "edtpreviousfile", "", 120, 38, 280);
        edtpreviousfile->SetReadOnly(true);
        btnpreviousbrowse = b.Button(p, "btnpreviousbrowse", "Browse", 410, 36, 80, 25);
        btnpreviousbrowse->OnClick = [this](TObject* Sender) { btnpreviousbrowseClick(Sender); };
        b.Label(p, "", "Next:", 40, 71);
        edtnextfile = b.Edit(p, "edtnextfile", "", 120, 68, 280);
        edtnextfile->SetReadOnly(true);
        btnnextbrowse = b.Button(p, "btnnextbrowse", "Browse", 410, 66, 80, 25);
        btnnextbrowse->OnClick = [this](TObject* Sender) { btnpreviousbrowseClick(Sender); };
        b.Label(p, "", "Image for files that have no thumbnail:", 20, 116);
        edtfileimage = b.Edit(p, "edtfileimage", "", 40, 138, 360);
        edtfileimage->SetReadOnly(true);
        btnfileimage = b.Button(p, "btnfileimage", "Browse", 410, 136, 80, 25);
        btnfileimage->OnClick = [this](TObject* Sender) { btnpreviousbrowseClick(Sender); };
        chkFileImageResize = check(p, "chkFileImageResize", "Display image at same size as thumbnails", 40, 170);
        chkFileImageResize->SetChecked(true);

        // 10 finish
        p = TabSheet[9];
        b.Label(p, "",
                "If you are satisfied with your options, please click 'Finish' to commence creation of your HTML "
                "Thumbnail Index",
                20, 16);
        btnCreateHTML = b.Button(p, "btnCreateHTML", "Finish", 20, 60, 100, 28);
        btnCreateHTML->OnClick = [this](TObject* Sender) { btnCreateHTMLClick(Sender); };

        // The bottom buttons sit at y 338, just under the 330-pixel page control. The client
        // height becomes 330 + 44 = 374 to leave room for them.
        btnHelp = b.Add(new TBitBtn(this), this, "btnHelp", 10, 338, 86, 26);
        btnHelp->SetKind(bkHelp);
        btnHelp->OnClick = [this](TObject* Sender) { btnHelpClick(Sender); };
        btnCancel = b.Add(new TBitBtn(this), this, "btnCancel", 240, 338, 86, 26);
        btnCancel->SetKind(bkCancel);
        btnPrevious = b.Button(this, "btnPrevious", "< Previous", 332, 338, 86, 26);
        btnPrevious->OnClick = [this](TObject* Sender) { DefaultNextPreviousClick(Sender); };
        btnNext = b.Button(this, "btnNext", "Next >", 424, 338, 86, 26);
        btnNext->OnClick = [this](TObject* Sender) { DefaultNextPreviousClick(Sender); };
        SetClientHeight(pgcHTML->GetHeight() + 44);

        // The program's own pictures, where they are.
        const std::string folder = ExportWindow().ProgramFolder ? ExportWindow().ProgramFolder() : std::string();
        const std::pair<TEdit*, const char*> pictures[] = {
            {edtfileimage, "htfile.jpg"}, {edtpreviousfile, "htmlprev.gif"}, {edtnextfile, "htmlnext.gif"}};
        for (const auto& [edit, name] : pictures)
            if (!folder.empty() && FileExists(folder + name)) edit->SetText(folder + name);
        // Custom link buttons start checked only when both the previous and the next picture were
        // found.
        if (!edtpreviousfile->GetText().empty() && !edtnextfile->GetText().empty()) chkLinkButtons->SetChecked(true);
        // The handlers are called with nullptr, since they ignore Sender. This makes the enabled
        // states match the initial check marks before the form first shows.
        chkCustomHeadingClick(nullptr);
        chkaddHPLinkClick(nullptr);
        rdbcolumnsClick(nullptr);
        // The colours keep red in the low byte, which is the order colortohtmlhex reads. So
        // 0x0000FF renders as "#FF0000" and 0x8080FF as "#FF8080", matching the default texts of
        // the link and visited-link edits.
        const TColor colours[4] = {clWhite, clBlack, TColor(0x0000FF), TColor(0x8080FF)};
        for (Integer i = 0; i < 4; ++i) pnlColour[i]->SetColor(colours[i]);
    });
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
}

// Page 2 (web options) and page 3 (local options) are alternatives. Forward: 1 goes to 2 when
// publishing on the web, else to 3; 2 goes to 4; any other page goes to the next, capped at the
// finish page. Backward: 3 goes to 1, 4 goes to 2 or 3, and any other page goes to the previous
// one, never below 0. A web run goes 1→2→4 and back 4→2→1; a local run goes 1→3→4 and back 4→3→1.
Integer TdlgHTMLWizard::FollowingPage(Integer Page, bool Forward, bool WebPublishing) {
    if (Forward) {
        if (Page == 1) return WebPublishing ? 2 : 3;
        if (Page == 2) return 4;
        return std::min(Page + 1, PageCount - 1);
    }
    if (Page == 3) return 1;
    if (Page == 4) return WebPublishing ? 2 : 3;
    return std::max<Integer>(Page - 1, 0);
}

// Negative values, and any value with bits in the high byte, get a warning and an empty result.
// Otherwise the low byte is printed first as red, then green, then blue, so 0x8080FF becomes
// "#FF8080".
std::string TdlgHTMLWizard::colortohtmlhex(TColor Colour) {
    if (Colour < 0 || (Colour & 0xFF000000) != 0) {
        MessageDlg("Error processing colour", mtWarning, {mbOK}, 0);
        return {};
    }
    // Eight bytes hold '#', six hex digits and the terminating NUL.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", unsigned(Colour & 0xFF), unsigned((Colour >> 8) & 0xFF),
                  unsigned((Colour >> 16) & 0xFF));
    return text;
}

Integer TdlgHTMLWizard::ActivePageIndex() const {
    return pgcHTML->GetActivePageIndex();
}

// The page index is clamped to 0..PageCount-1. GoToPage then calls pgcHTMLChange itself, so the
// caption and buttons follow every page move made through it.
void TdlgHTMLWizard::GoToPage(Integer Page) {
    pgcHTML->SetActivePageIndex(std::clamp<Integer>(Page, 0, PageCount - 1));
    pgcHTMLChange(pgcHTML);
}

// "Selected Files" is enabled only when the export window reports a selection. Without one the
// choice falls back to All Files. Each showing restarts at the welcome page.
void TdlgHTMLWizard::FormShow(TObject* Sender) {
    const bool selected = ExportWindow().AnySelected && ExportWindow().AnySelected();
    rdbselectedfiles->SetEnabled(selected);
    if (!selected) rdbAllFiles->SetChecked(true);
    GoToPage(0);
}

// The step comes from kSteps. Pages 2 and 3 both show step 3, because a run visits only one of
// them. The finish page maps to 0 and gets the plain caption. The page >= 0 guard covers the case
// of no active page. For example, page 4 gives "Step 4 of 8". Previous is disabled on page 0 and
// Next on the finish page.
void TdlgHTMLWizard::pgcHTMLChange(TObject* Sender) {
    const Integer page = ActivePageIndex();
    const Integer step = page >= 0 ? kSteps[page] : 0;
    SetCaption(step ? "HTML Index Wizard (Step " + std::to_string(step) + " of 8)" : "HTML Index Wizard");
    btnPrevious->SetEnabled(page > 0);
    btnNext->SetEnabled(page < PageCount - 1);
    if (page == 3) TabSheet4Show(TabSheet[3]);
}

void TdlgHTMLWizard::DefaultNextPreviousClick(TObject* Sender) {
    const Integer page = ActivePageIndex();
    // Any sender other than btnPrevious counts as a forward move. Checks run only when moving
    // forward, and a failed check returns before GoToPage, so the page stays put.
    const bool forward = Sender != btnPrevious;
    const bool web = rdbInternet->GetChecked();
    if (forward) {
        switch (page) {
            case 0: {
                // The no-thumbnail picture controls are enabled only when every file type is to be
                // included.
                const bool all = !chkOnlyHTMLImages->GetChecked();
                edtfileimage->SetEnabled(all);
                btnfileimage->SetEnabled(all);
                chkFileImageResize->SetEnabled(all);
                break;
            }
            case 2:
                if (Trim(edtSaveHTMLDirectory->GetText()).empty()) {
                    MessageDlg("Please specify a directory to create this HTML site in", mtWarning, {mbOK}, 0);
                    return;
                }
                // Only the file-name part of the entry is kept, so "sub\page.html" becomes
                // "page.html". An empty result falls back to "Index.html".
                edtHTMLName->SetText(ExtractFileName(Trim(edtHTMLName->GetText())));
                if (edtHTMLName->GetText().empty()) edtHTMLName->SetText("Index.html");
                break;
            case 3:
                if (Trim(edtHTMLfile->GetText()).empty()) {
                    MessageDlg("Please specify a filename for your HTML files!", mtWarning, {mbOK}, 0);
                    return;
                }
                break;
            case 8:
                // When all file types are included, a no-thumbnail picture is required. Answering
                // Yes opens the picture browser, but the page is not left in either case, so the
                // user must press Next again to be checked afresh.
                if (edtfileimage->GetText().empty() && !chkOnlyHTMLImages->GetChecked()) {
                    if (MessageDlg(
                            "In step 1 you specified that you want to display all file types, so you must specify "
                            "an image to use for the thumbnail for your non-image files!  Do you want to browse "
                            "for one now?",
                            mtConfirmation, {mbYes, mbNo}, 0) == mrYes)
                        BrowseImage(edtfileimage, nullptr);
                    return;
                }
                break;
            default: break;
        }
    }
    GoToPage(FollowingPage(page, forward, web));
}

void TdlgHTMLWizard::BitBtn4Click(TObject* Sender) {
    // Without dlgOpenDirectory the Browse button does nothing.
    if (dlgOpenDirectory)
        dlgOpenDirectory->FillTEditWithDirectory(
            edtSaveHTMLDirectory,
            "Please specify the directory where you would like to create your HTML thumbnail index", false);
}

// The save dialog starts from the current entry and writes back only when the user confirms, so
// cancelling keeps the old name.
void TdlgHTMLWizard::btnbrowse(TObject* Sender) {
    TSaveDialog dialog(nullptr);
    dialog.SetTitle("Select file to save entries to");
    dialog.SetFilter("Hypertext files (*.htm)|*.htm");
    dialog.SetDefaultExt("*.htm");
    dialog.SetFileName(edtHTMLfile->GetText());
    if (dialog.Execute()) edtHTMLfile->SetText(dialog.GetFileName());
}

// Returns true only when a picture was chosen. A chosen picture also ticks Check, when one is
// given, so picking a picture turns its option on.
bool TdlgHTMLWizard::BrowseImage(TEdit* Edit, TCheckBox* Check) {
    TOpenImagoDialog dialog(nullptr);
    dialog.SetTitle("Please select an image to use");
    dialog.SetFilter(kImageFilter);
    dialog.SetFileName(Edit->GetText());
    if (!dialog.Execute()) return false;
    Edit->SetText(dialog.GetFileName());
    if (Check) Check->SetChecked(true);
    return true;
}

void TdlgHTMLWizard::btnpreviousbrowseClick(TObject* Sender) {
    if (Sender == btnbgimage)
        BrowseImage(Edtbgimage, chkBackgroundImage);
    else if (Sender == btnpreviousbrowse)
        BrowseImage(edtpreviousfile, chkLinkButtons);
    else if (Sender == btnnextbrowse)
        BrowseImage(edtnextfile, chkLinkButtons);
    else
        BrowseImage(edtfileimage, nullptr);
}

// The loop finds the row whose button was pressed, and cancelling the colour dialog leaves that
// row unchanged. When colortohtmlhex rejects the colour, the edit gets an empty text while the
// swatch keeps its previous colour.
void TdlgHTMLWizard::btnchangecolour1Click(TObject* Sender) {
    TEdit* edits[4] = {edtbodytext, edtbgcolor, edtlink, edtvlink};
    for (Integer i = 0; i < 4; ++i) {
        if (Sender != btnchangecolour[i]) continue;
        TColorDialog dialog(nullptr);
        dialog.SetColor(pnlColour[i]->GetColor());
        if (!dialog.Execute()) return;
        const std::string text = colortohtmlhex(dialog.GetColor());
        edits[i]->SetText(text);
        if (!text.empty()) pnlColour[i]->SetColor(dialog.GetColor());
    }
}

// When AskJPEGQuality is not set, the setting stays as it is. Otherwise its answer is stored as
// decimal text.
void TdlgHTMLWizard::btnchangejpegClick(TObject* Sender) {
    const auto& ask = ExportWindow().AskJPEGQuality;
    if (!ask) return;
    edtJpegSetting->SetText(
        std::to_string(ask("What JPEG quality setting do you want to use for these Thumbnails?", false)));
}

void TdlgHTMLWizard::chkCustomHeadingClick(TObject* Sender) {
    edtheading->SetEnabled(chkCustomHeading->GetChecked());
    Cmbheadingsize->SetEnabled(chkCustomHeading->GetChecked());
}

void TdlgHTMLWizard::chkaddHPLinkClick(TObject* Sender) {
    edthpname->SetEnabled(chkaddHPLink->GetChecked());
    edthplink->SetEnabled(chkaddHPLink->GetChecked());
}

void TdlgHTMLWizard::rdbcolumnsClick(TObject* Sender) {
    // Only the horizontal count depends on the layout; spnVertthumbno stays enabled in both
    // layouts.
    spnhorzthumbno->SetEnabled(rdbcolumns->GetChecked());
}

void TdlgHTMLWizard::TabSheet4Show(TObject* Sender) {
    // A name already entered is kept. Only an empty edit gets CurrentFolder followed by
    // "Index.html", with the folder appended directly and no separator added.
    if (!edtHTMLfile->GetText().empty()) return;
    const std::string folder = ExportWindow().CurrentFolder ? ExportWindow().CurrentFolder() : std::string();
    edtHTMLfile->SetText(folder + "Index.html");
}

void TdlgHTMLWizard::btnHelpClick(TObject* Sender) {
    Application->HelpContext(kHtmlWizardHelpContext);
}

// Any exception from CreateIndex counts as a failure, and a failed run goes through EndStoppedRun.
// The form closes with mrOk whatever the outcome, so FCompleted is what records whether the index
// was made.
void TdlgHTMLWizard::btnCreateHTMLClick(TObject* Sender) {
    try {
        FCompleted = CreateIndex();
    } catch (...) {
        FCompleted = false;
    }
    if (!FCompleted) EndStoppedRun();
    SetModalResult(mrOk);
}
