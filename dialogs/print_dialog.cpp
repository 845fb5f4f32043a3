/*
 * Prints the current picture or text file, or each selected file, on the application's printer,
 * and lays out a scaled page preview. A single function-static record remembers the user's
 * orientation whenever the automatic choice turned the page for a picture: SetBestLayout fills it,
 * SetUsersOrientation clears it, UsersOrientation reads it, and TTextOrientation uses it so text
 * prints in the user's orientation before the picture's is put back. FormShow records that
 * orientation in FOrientation and fills the printer list. Every option control ends in
 * UpdatePrintPosition, which turns the page and places the page and picture panels. OK prints
 * through PrintBitmapCopies or PrintTextFile and then reports PDF output; Cancel restores the
 * user's orientation.
 */
#include "dialogs/print_dialog.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/file_record_comp.h"
#include "catalogue/img_functions.h"
#include "catalogue/lm_types.h"
#include "dialogs/file_ops_window.h"
#include "framework/comctrls.h"
#include "framework/dialogs.h"
#include "framework/file_utils.h"
#include "framework/list_controls.h"
#include "framework/rich_edit.h"
#include "framework/std_controls.h"
#include "framework/string_list.h"
#include "imaging/dialogs/dialog_building.h"
#include "imaging/img_view.h"

namespace {

// Shared by the form's help context and the Help button's handler, so both open the same topic.
constexpr Integer kHelpContext = 37;
constexpr TColor kPreviewGrey = TColor(0x808080);

// The part of a page of W x H less a margin of the percentages on each side.
Integer Inner(Integer Side, Integer Percent) {
    // Takes one margin of Percent from Side with truncating integer division, e.g. Side 2480 and
    // Percent 3 give 2480 - 7440 / 100 = 2480 - 74 = 2406.
    return Side - Side * Percent / 100;
}

// The orientation the user chose for the printer, while the one chosen automatically for a
// picture holds another: the printer it was chosen on (none while the printer has the user's)
// and the orientation chosen for the picture.
struct TUsersOrientation {
    // Null means no automatic turn is pending. A stored record only counts while it names the
    // current Printer() object.
    TPrinter* Printer = nullptr;
    TPrinterOrientation Users = poPortrait;
    TPrinterOrientation Automatic = poPortrait;
};
// A function-local static, so there is one shared record for the whole run, created on first use.
TUsersOrientation& UsersChoice() {
    static TUsersOrientation choice;
    return choice;
}

// The orientation the user chose: the printer's, unless a picture turned the page since and it
// has not been turned again.
TPrinterOrientation UsersOrientation() {
    const TUsersOrientation& choice = UsersChoice();
    const TPrinterOrientation now = Printer()->GetOrientation();
    // Example: the user chose portrait and a picture turned the page to landscape, giving
    // {printer, portrait, landscape}. While the printer still reads landscape this returns
    // portrait. Once the orientation differs from Automatic, the page was turned again since, and
    // the printer's current value is taken as the user's.
    return choice.Printer == Printer() && now == choice.Automatic ? choice.Users : now;
}

// The printer takes Value as the user's own choice.
void SetUsersOrientation(TPrinterOrientation Value) {
    // The record is cleared before the printer is turned, so later reads of UsersOrientation take
    // the printer's value directly.
    UsersChoice() = {};
    Printer()->SetOrientation(Value);
}

// Holds the printer in the user's orientation for a text's job, then puts back the one a picture
// chose.
class TTextOrientation {
public:
    // FKept holds the orientation in force before the text job, usually the one a picture chose.
    // The printer turns only when the user's orientation differs from it.
    TTextOrientation() : FPrinter(Printer()), FKept(FPrinter->GetOrientation()) {
        if (UsersOrientation() != FKept) FPrinter->SetOrientation(UsersOrientation());
    }
    // Restores only if the global printer object is still the same one and was turned. Exceptions
    // are swallowed because a destructor that throws during unwinding would terminate the program.
    ~TTextOrientation() {
        try {
            if (Printer() == FPrinter && FPrinter->GetOrientation() != FKept) FPrinter->SetOrientation(FKept);
        } catch (...) {}
    }
    // A copy would restore the orientation a second time from its own destructor.
    TTextOrientation(const TTextOrientation&) = delete;
    TTextOrientation& operator=(const TTextOrientation&) = delete;

private:
    TPrinter* FPrinter;
    TPrinterOrientation FKept;
};

}  // namespace

std::string TextJobTitle(const std::string& Title) {
    // NoTextFileTitles is checked for being set before it is called; when it is unset, the title
    // is kept.
    return FileOpsWindow().NoTextFileTitles && FileOpsWindow().NoTextFileTitles() ? std::string() : Title;
}

// Title is taken by value because it is replaced by the job title before printing.
bool PrintTextFile(TRichEdit* RichEdit, const std::string& FileName, Integer Copies, std::string Title) {
    try {
        // With an empty FileName, whatever text RichEdit already holds is printed.
        if (!FileName.empty()) RichEdit->GetLines()->LoadFromFile(FileName);
        Title = TextJobTitle(Title);
        // Text prints upright, or as the user turned the page; never as a picture turned it.
        TTextOrientation orientation;
        // A Copies of zero or less prints nothing and still returns true.
        for (Integer copy = 0; copy < Copies; ++copy) RichEdit->Print(Title);
        return true;
    } catch (...) {
        return false;
    }
}

void TellPdfPrintouts() {
    const std::vector<std::string> files = Printer()->TakeOutputFiles();
    // When no files came out as PDF, the user is told nothing.
    if (files.empty()) return;
    // One file is named in full. For several files, only the folder of the first one is shown.
    if (files.size() == 1)
        MessageDlg("The printout was saved as " + files.front(), mtInformation, {mbOK}, 0);
    else
        MessageDlg("The " + std::to_string(files.size()) + " printouts were saved as PDF files in " +
                       ExtractFilePath(files.front()),
                   mtInformation, {mbOK}, 0);
}

// Only the widths of the two fits are compared, and a tie gives portrait. Example: a 3000 x 2000
// picture on a 2480 x 3508 page with 3% margins fits the portrait box 2406 x 3403 at width 2406.
// It fits the landscape box 3403 x 2406 at 3403 x 2269, so the result is landscape.
TPrinterOrientation BestOrientation(Integer W, Integer H, Integer PW, Integer PH, Integer HorzPercent,
                                    Integer VertPercent) {
    const TRect portrait =
        FitRectInBox(W, H, Inner(PW, HorzPercent), Inner(PH, VertPercent), 0, 0, true, true, false, false);
    const TRect landscape =
        FitRectInBox(W, H, Inner(PH, HorzPercent), Inner(PW, VertPercent), 0, 0, true, true, false, false);
    return landscape.Right - landscape.Left > portrait.Right - portrait.Left ? poLandscape : poPortrait;
}

TdlgPrinter::TdlgPrinter(TComponent* AOwner) : TForm(AOwner) {
    // All controls are created inside BuildComponents. Handlers that setting a value would fire
    // are attached only at the end.
    BuildComponents(this, [this] {
        SetName("dlgPrinter");
        SetCaption("Print Image");
        SetBorderStyle(bsDialog);
        SetBorderIcons({biSystemMenu});
        SetPosition(poScreenCenter);
        SetHelpContext(kHelpContext);
        SetClientWidth(566);
        SetClientHeight(330);
        TDialogBuilder b(this);
        // The check boxes' handlers, bound once every control exists (setting a box fires them).
        std::vector<std::pair<TCheckBox*, void (TdlgPrinter::*)(TObject*)>> clicks;
        // Boxes with a handler are queued in clicks. The hidden marker passes nullptr, so it never
        // gets a handler.
        auto check = [&](TWinControl* Parent, const char* Name, const char* Caption, Integer Left, Integer Top,
                         Integer Width, void (TdlgPrinter::*Click)(TObject*)) {
            auto* c = b.Add(new TCheckBox(this), Parent, Name, Left, Top, Width, 20);
            c->SetCaption(Caption);
            if (Click) clicks.emplace_back(c, Click);
            return c;
        };
        // Every spin edit has the same 56 x 22 size; only the range and the start value differ.
        auto spin = [&](TWinControl* Parent, const char* Name, Integer Left, Integer Top, Integer Min, Integer Max,
                        Integer Value) {
            auto* s = b.Add(new TSpinEdit(this), Parent, Name, Left, Top, 56, 22);
            s->SetMinValue(Min);
            s->SetMaxValue(Max);
            s->SetValue(Value);
            return s;
        };

        grpWhat = b.Group(this, "grpWhat", "What would you like to print?", 10, 8, 296, 76);
        rdbPrintSIngle = b.Add(new TRadioButton(this), grpWhat, "rdbPrintSIngle", 10, 20, 230, 20);
        rdbPrintSIngle->SetCaption("Print the Current File");
        rdbPrintSelection = b.Add(new TRadioButton(this), grpWhat, "rdbPrintSelection", 10, 46, 230, 20);
        rdbPrintSelection->SetCaption("Print All Selected Files");
        // Printing the current file is the default choice.
        rdbPrintSIngle->SetChecked(true);
        // Both radio buttons share one handler, which only re-evaluates which options are enabled.
        for (TRadioButton* r : {rdbPrintSIngle, rdbPrintSelection})
            r->OnClick = [this](TObject* Sender) { rdbPrintSIngleClick(Sender); };

        PrinterGrp = b.Group(this, "PrinterGrp", "Printer", 10, 90, 296, 104);
        PrintersCombo = b.Add(new TComboBox(this), PrinterGrp, "PrintersCombo", 10, 20, 276, 22);
        PrintersCombo->SetStyle(csDropDownList);
        PrintersCombo->OnChange = [this](TObject* Sender) { PrintersComboChange(Sender); };
        setupbtn = b.Button(PrinterGrp, "setupbtn", "Setup..", 10, 48, 80, 24);
        setupbtn->OnClick = [this](TObject* Sender) { setupbtnClick(Sender); };
        spnCopies = spin(PrinterGrp, "spnCopies", 230, 74, 1, 999, 1);
        b.Caption(PrinterGrp, "Number of copies:", 10, 78, spnCopies);

        Optiongrp = b.Group(this, "Optiongrp", "Options", 10, 200, 296, 118);
        chkAUtoOrient = check(Optiongrp, "chkAUtoOrient", "Automatically choose best orientation for printing", 10, 18,
                              282, &TdlgPrinter::chkAUtoOrientClick);
        // Checked while its handler is still unbound, so no orientation is reset during
        // construction.
        chkAUtoOrient->SetChecked(true);
        chkCentreImage = check(Optiongrp, "chkCentreImage", "Centre Image within Page", 10, 40, 235,
                               &TdlgPrinter::chkCentreImageClick);
        b.Label(Optiongrp, "", "Page Margins:", 10, 66);
        // Margins run from 0 to 20 percent of the page, starting at 3.
        spnHorzBorder = spin(Optiongrp, "spnHorzBorder", 80, 86, 0, 20, 3);
        b.Caption(Optiongrp, "Horizontal:", 10, 90, spnHorzBorder);
        spnVertBorder = spin(Optiongrp, "spnVertBorder", 186, 86, 0, 20, 3);
        b.Caption(Optiongrp, "Vertical:", 140, 90, spnVertBorder);
        // The margin spins reuse the centring handler, which only redraws the preview.
        for (TSpinEdit* s : {spnHorzBorder, spnVertBorder})
            s->OnChange = [this](TObject* Sender) { chkCentreImageClick(Sender); };

        GroupBox2 = b.Group(this, "GroupBox2", "Print Preview", 316, 8, 240, 270);
        chkpreview = check(GroupBox2, "chkpreview", "Show Preview", 10, 18, 200, &TdlgPrinter::chkpreviewClick);
        pnlPreview = b.Add(new TPanel(this), GroupBox2, "pnlPreview", 10, 42, 220, 218);
        pnlPreview->SetColor(kPreviewGrey);
        pnlPreview->SetCaption("");
        // The page panel sits inside the grey preview panel, and the picture sits inside the page.
        // Each one's bounds are relative to its parent.
        pnlpage = b.Add(new TPanel(this), pnlPreview, "pnlpage", 0, 0, 10, 10);
        pnlpage->SetColor(clWhite);
        pnlpage->SetCaption("");
        pnlpage->SetBevelOuter(bvNone);
        pnlpage->SetVisible(false);
        imgPreview = b.Add(new TImage(this), pnlpage, "imgPreview", 0, 0, 10, 10);
        imgPreview->SetStretch(true);
        imgPreview->SetCenter(true);
        imgPreview->SetVisible(false);
        // An invisible check box used only as a flag.
        chkPreviewMade = check(this, "chkPreviewMade", "", 0, 0, 10, nullptr);
        chkPreviewMade->SetVisible(false);

        // A hidden rich edit into which text files of a selection are loaded for printing.
        rePrint = b.Add(new TRichEdit(this), this, "rePrint", 0, 0, 10, 10);
        rePrint->SetVisible(false);
        PrinterSetupDlg = new TPrinterSetupDialog(this);
        PrinterSetupDlg->SetName("PrinterSetupDlg");
        PrintFileRecord = new TFileRecordComp(this);
        PrintFileRecord->SetName("PrintFileRecord");

        btnhelp = b.Add(new TBitBtn(this), this, "btnhelp", 316, 290, 76, 28);
        btnhelp->SetKind(bkHelp);
        btnhelp->OnClick = [this](TObject* Sender) { btnhelpClick(Sender); };
        OKbtn = b.Add(new TBitBtn(this), this, "OKbtn", 398, 290, 76, 28);
        OKbtn->SetCaption("OK");
        OKbtn->SetDefault(true);
        OKbtn->OnClick = [this](TObject* Sender) { OKbtnClick(Sender); };
        Cancelbtn = b.Add(new TBitBtn(this), this, "Cancelbtn", 480, 290, 76, 28);
        Cancelbtn->SetKind(bkCancel);
        Cancelbtn->OnClick = [this](TObject* Sender) { CancelbtnClick(Sender); };
        // Each handler is bound through a pointer to member captured per box.
        for (const auto& entry : clicks)
            entry.first->OnClick = [this, click = entry.second](TObject* Sender) { (this->*click)(Sender); };
    });
    // Created outside BuildComponents. It does the resampling, loading and bitmap printing.
    FImg = new TImgFunctions(this);
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
}

bool TdlgPrinter::CurrentIsText() {
    // The current file counts as text only by the file type of PrintFileRecord.
    return PrintFileRecord->GetFileType() == lmText;
}

Integer TdlgPrinter::MarginX() {
    // Margins in printer pixels, read at the time of each copy so they follow the current
    // orientation. Example: a page width of 2480 with 3% gives 74.
    return Printer()->GetPageWidth() * spnHorzBorder->GetValue() / 100;
}
Integer TdlgPrinter::MarginY() {
    return Printer()->GetPageHeight() * spnVertBorder->GetValue() / 100;
}

void TdlgPrinter::FormShow(TObject* Sender) {
    // What the automatic choice gives back is the user's orientation, not one a picture chose.
    FOrientation = UsersOrientation();
    // The combo mirrors the printer list and the printer's current index.
    PrintersCombo->GetItems()->Assign(Printer()->GetPrinters());
    PrintersCombo->SetItemIndex(Printer()->GetPrinterIndex());
    // Text files get no preview.
    chkpreview->SetEnabled(!CurrentIsText());
    // Called with no sender just to enable or disable the options for the current file.
    rdbPrintSIngleClick(nullptr);
    const bool show = FileOpsWindow().ShowPreview && FileOpsWindow().ShowPreview();
    // Checking the box runs chkpreviewClick, which builds the preview and lays out the page.
    if (show && chkpreview->GetEnabled()) chkpreview->SetChecked(true);
}

void TdlgPrinter::rdbPrintSIngleClick(TObject* Sender) {
    // The options are disabled only when a single text file is printed. A selection may hold
    // pictures, so they stay on for it.
    const bool options = rdbPrintSelection->GetChecked() || !CurrentIsText();
    for (TControl* c : std::initializer_list<TControl*>{chkAUtoOrient, chkCentreImage, spnHorzBorder, spnVertBorder})
        c->SetEnabled(options);
}

void TdlgPrinter::PrintersComboChange(TObject* Sender) {
    try {
        // A failing printer switch is ignored, and the layout follows whichever printer is
        // current.
        Printer()->SetPrinterIndex(PrintersCombo->GetItemIndex());
    } catch (...) {}
    UpdatePrintPosition();
}

void TdlgPrinter::setupbtnClick(TObject* Sender) {
    // The orientation set up here is the user's choice.
    if (PrinterSetupDlg->Execute()) {
        // Only a confirmed setup changes the user's orientation.
        FOrientation = Printer()->GetOrientation();
        SetUsersOrientation(FOrientation);
    }
    // The list is refreshed whatever the answer, since the setup dialog can switch printers.
    PrintersCombo->GetItems()->Assign(Printer()->GetPrinters());
    PrintersCombo->SetItemIndex(Printer()->GetPrinterIndex());
    UpdatePrintPosition();
}

void TdlgPrinter::chkpreviewClick(TObject* Sender) {
    // The preview choice is stored as the main window's preference when that hook is set.
    if (FileOpsWindow().SetShowPreview) FileOpsWindow().SetShowPreview(chkpreview->GetChecked());
    if (!chkpreview->GetChecked()) {
        pnlpage->SetVisible(false);
        imgPreview->SetVisible(false);
        return;
    }
    // The preview picture is made once per dialog. The marker is set before the attempt, so a
    // failure is not retried.
    if (!chkPreviewMade->GetChecked()) {
        // The picture, reduced without filtering to a width of the control's width and height.
        chkPreviewMade->SetChecked(true);
        try {
            // The view's bitmap is copied, so resampling never touches the displayed picture.
            TBitmap* source = PrintView ? PrintView->GetBitmap() : nullptr;
            if (source && !source->GetEmpty()) {
                TBitmap copy;
                copy.Assign(source);
                const Integer w = imgPreview->GetWidth() + imgPreview->GetHeight();
                // The height keeps the picture's aspect ratio, with the product taken in 64 bits
                // and at least 1. Example: w 300 for a 4000 x 3000 picture gives 225.
                const Integer h = std::max<Integer>(1, Integer(Int64(w) * copy.GetHeight() / copy.GetWidth()));
                FImg->ResampleBitmap(&copy, w, false, false, false, h);
                imgPreview->GetPicture()->SetBitmap(&copy);
            }
        } catch (...) {}
    }
    pnlpage->SetVisible(true);
    imgPreview->SetVisible(true);
    // Placing the panels needs them visible and the preview checked, so this comes last.
    UpdatePrintPosition();
}

void TdlgPrinter::chkAUtoOrientClick(TObject* Sender) {
    // Unchecking hands the page back to the orientation the user had. Checking it leaves the
    // choice to UpdatePrintPosition.
    if (!chkAUtoOrient->GetChecked()) {
        try {
            SetUsersOrientation(FOrientation);
        } catch (...) {}
    }
    UpdatePrintPosition();
}

void TdlgPrinter::chkCentreImageClick(TObject* Sender) {
    UpdatePrintPosition();
}

void TdlgPrinter::CancelbtnClick(TObject* Sender) {
    try {
        // Drops any orientation a picture chose, so the printer keeps the user's own after Cancel.
        SetUsersOrientation(FOrientation);
    } catch (...) {}
    SetModalResult(mrCancel);
}

void TdlgPrinter::btnhelpClick(TObject* Sender) {
    Application->HelpContext(kHelpContext);
}

void TdlgPrinter::SetBestLayout() {
    // Without a picture there is nothing to orient by, and the printer is left as it is.
    TBitmap* bitmap = PrintView ? PrintView->GetBitmap() : nullptr;
    if (!bitmap || bitmap->GetEmpty()) return;
    TPrinter* printer = Printer();
    Integer pw = printer->GetPageWidth(), ph = printer->GetPageHeight();
    // The page sizes are brought to portrait form, which BestOrientation expects.
    if (printer->GetOrientation() == poLandscape) std::swap(pw, ph);
    // Read before the printer is turned, because after SetOrientation this would return the new
    // value.
    const TPrinterOrientation users = UsersOrientation();
    const TPrinterOrientation best = BestOrientation(bitmap->GetWidth(), bitmap->GetHeight(), pw, ph,
                                                     spnHorzBorder->GetValue(), spnVertBorder->GetValue());
    printer->SetOrientation(best);
    // The user's choice is kept for what is not a picture.
    UsersChoice() = best == users ? TUsersOrientation{} : TUsersOrientation{printer, users, best};
}

void TdlgPrinter::UpdatePrintPosition() {
    // SetBestLayout is reached only from here, so the automatic orientation is chosen only while
    // the preview is shown.
    if (!chkpreview->GetChecked()) return;
    try {
        if (chkAUtoOrient->GetChecked()) SetBestLayout();
        TPrinter* printer = Printer();
        // The printer's page shape is fitted into the grey panel to give the page panel's bounds.
        const TRect page = FitRectInBox(printer->GetPageWidth(), printer->GetPageHeight(), pnlPreview->GetWidth(),
                                        pnlPreview->GetHeight(), 0, 0, true, true, true, true);
        pnlpage->SetBounds(page.Left, page.Top, page.Right - page.Left, page.Bottom - page.Top);
        // The preview margins are taken from the outer panel's size, e.g. 220 pixels at 3% gives
        // 6.
        const Integer mx = pnlPreview->GetWidth() * spnHorzBorder->GetValue() / 100;
        const Integer my = pnlPreview->GetHeight() * spnVertBorder->GetValue() / 100;
        TBitmap* bitmap = PrintView ? PrintView->GetBitmap() : nullptr;
        // Without a picture only the page panel is placed.
        if (!bitmap || bitmap->GetEmpty()) return;
        const bool centre = chkCentreImage->GetChecked();
        // The picture is fitted into the page less a margin on each side, offset by the margins,
        // and centred only when the box is checked.
        const TRect r = FitRectInBox(bitmap->GetWidth(), bitmap->GetHeight(), pnlpage->GetWidth() - 2 * mx,
                                     pnlpage->GetHeight() - 2 * my, mx, my, true, true, centre, centre);
        // At least one pixel each way, so a tiny fit still leaves the image control a valid size.
        imgPreview->SetBounds(r.Left, r.Top, std::max<Integer>(1, r.Right - r.Left),
                              std::max<Integer>(1, r.Bottom - r.Top));
    } catch (...) {}
}

bool TdlgPrinter::PrintBitmapCopies(TBitmap* Bitmap, Integer Copies, const std::string& Title) {
    if (!Bitmap || Bitmap->GetEmpty()) return false;
    const bool centre = chkCentreImage->GetChecked();
    // The title is set once for all copies. Each PrintBitmap call is one job, and the first
    // failure stops the rest.
    Printer()->SetTitle(Title);
    for (Integer copy = 0; copy < Copies; ++copy)
        if (!FImg->PrintBitmap(Bitmap, MarginX(), centre, centre, MarginY())) return false;
    return true;
}

void TdlgPrinter::OKbtnClick(TObject* Sender) {
    // The form is disabled while printing to block further clicks.
    SetEnabled(false);
    const Integer copies = spnCopies->GetValue();
    if (rdbPrintSelection->GetChecked()) {
        PrintSelectedFiles();
    } else {
        bool ok = false;
        if (CurrentIsText()) {
            // Without a text control the print counts as failed. The empty file name prints the
            // text already held.
            ok = PrintRichEdit && PrintTextFile(PrintRichEdit, "", copies, PrintFileRecord->Get_Name());
        } else {
            ok = PrintBitmapCopies(PrintView ? PrintView->GetBitmap() : nullptr, copies, PrintFileRecord->Get_Name());
        }
        if (!ok) MessageDlg("An error was encountered whilst printing the current file!", mtWarning, {mbOK}, 0);
    }
    // Runs after both paths, including after a failure.
    TellPdfPrintouts();
    SetEnabled(true);
    // The dialog closes with mrOk even when printing failed.
    SetModalResult(mrOk);
}

void TdlgPrinter::PrintSelectedFiles() {
    TFileOpsWindow& window = FileOpsWindow();
    ResetAllStates();
    // Without the main window's hook, the count is 0 and nothing prints.
    const Integer n = window.PrepareSelectedList ? window.PrepareSelectedList() : 0;
    const Integer copies = spnCopies->GetValue();
    // The hourglass stays for the whole loop, until the scope ends.
    TScreenCursor cursor(crHourGlass);
    for (Integer k = 0; k < n; ++k) {
        TFileRecord rec;
        // A record that cannot be read ends the loop.
        if (!window.SelectedFileRecord || !window.SelectedFileRecord(k, rec)) break;
        // A file that is neither a picture nor text also ends the loop, without a message.
        if (rec.FileType != lmImage && rec.FileType != lmText) break;
        // Progress counts from 1, e.g. the third of five files shows 3 of 5.
        if (window.Progress) window.Progress(true, k + 1, n, "Printing file " + rec.Name);
        bool ok = false;
        if (rec.FileType == lmText) {
            // Text files are loaded into the hidden rePrint control, then printed like the current
            // text.
            ok = PrintTextFile(rePrint, rec.FullName, copies, rec.Name);
        } else {
            TBitmap bitmap;
            // A failed load skips printing and counts as a failure.
            ok = FImg->LoadGraphic(&bitmap, rec.FullName, false) && PrintBitmapCopies(&bitmap, copies, rec.Name);
        }
        if (!ok) {
            // Printing stops at the file that failed.
            if (window.Progress) window.Progress(false, 0, 0, "");
            MessageDlg("An error was encountered printing the file, " + rec.Name + "!", mtWarning, {mbOK}, 0);
            break;
        }
    }
    // Hides the progress after a normal end as well.
    if (window.Progress) window.Progress(false, 0, 0, "");
    if (window.Performbeep) window.Performbeep(false);
}
