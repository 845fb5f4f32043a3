// The thumbnail sheets' main dialog; the run is thumb_sheet_run.cpp.

#include "dialogs/thumb_sheet.h"

#include <cmath>

#include "dialogs/export_window.h"
#include "dialogs/print_dialog.h"
#include "framework/comctrls.h"
#include "framework/dialog_service.h"
#include "framework/dialogs.h"
#include "framework/edit_controls.h"
#include "framework/graphics.h"
#include "framework/list_controls.h"
#include "framework/printers.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"
#include "imaging/dialogs/dialog_building.h"
#include "imaging/dialogs/img_file_dialogs.h"
#include "imaging/img_view.h"

namespace {

// The same number is given to the form's help context and to the Help button's explicit call, so
// F1 and the button open the same topic.
constexpr Integer kThumbSheetHelpContext = 138;

}  // namespace

// Builds every control in code through TDialogBuilder, then creates the options dialog with this
// form as its owner, so it lives as long as this form does.
TdlgThumbSheet::TdlgThumbSheet(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] {
        SetName("dlgThumbSheet");
        SetCaption("Print/Export Thumbnail Sheets");
        SetBorderStyle(bsDialog);
        SetBorderIcons({biSystemMenu});
        SetPosition(poScreenCenter);
        SetHelpContext(kThumbSheetHelpContext);
        SetClientWidth(470);
        SetClientHeight(400);
        TDialogBuilder b(this);
        // Each pair of choices on a borderless panel of its own.
        auto group = [&](const char* Name, Integer Top, Integer Height) {
            auto* p = b.Add(new TPanel(this), this, Name, 10, Top, 450, Height);
            p->SetBevelOuter(bvNone);
            p->SetCaption("");
            return p;
        };
        auto radio = [&](TWinControl* Parent, const char* Name, const char* Caption, Integer Top) {
            auto* r = b.Add(new TRadioButton(this), Parent, Name, 0, Top, 440, 20);
            r->SetCaption(Caption);
            return r;
        };
        // The caption label is placed 3 pixels lower than its spin edit so the two texts line up,
        // and the edit starts 90 pixels right of the label.
        auto spin = [&](const char* Name, const char* Caption, Integer Left, Integer Top, Integer Min, Integer Max,
                        Integer Step, Integer Value) {
            b.Label(this, "", Caption, Left, Top + 3);
            auto* s = b.Add(new TSpinEdit(this), this, Name, Left + 90, Top, 64, 22);
            s->SetMinValue(Min);
            s->SetMaxValue(Max);
            s->SetIncrement(Step);
            s->SetValue(Value);
            return s;
        };
        b.Label(this, "", "This function creates pages of multiple thumbnails for the files in the current mode", 10,
                8);
        TPanel* scope = group("pnlScope", 32, 44);
        rdball = radio(scope, "rdball", "Create Thumbsheets for ALL files in this mode", 0);
        rdbselected = radio(scope, "rdbselected", "Create Thumbsheets for SELECTED files ", 22);
        rdball->SetChecked(true);
        chkImagesOnly = b.Add(new TCheckBox(this), this, "chkImagesOnly", 10, 80, 300, 20);
        chkImagesOnly->SetCaption("Exclude non-image files");
        chkImagesOnly->SetChecked(true);
        b.Label(this, "", "Number of thumbnails per page:", 10, 110);
        // The grid defaults to 6 x 4, which is 24 thumbnails a sheet, and each count is held to
        // 1..20.
        spnHorzNo = spin("spnHorzNo", "Horizontally:", 20, 130, 1, 20, 1, 6);
        spnVertNo = spin("spnVertNo", "Vertically:", 220, 130, 1, 20, 1, 4);
        b.Label(this, "", "How would you like to export your thumbnail sheets?", 10, 166);
        TPanel* output = group("pnlOutput", 186, 104);
        rdbPrintSheets = radio(output, "rdbPrintSheets", "Export the Thumbsheets to the following printer:", 0);
        PrintersCombo = b.Add(new TComboBox(this), output, "PrintersCombo", 20, 22, 320, 22);
        PrintersCombo->SetStyle(csDropDownList);
        PrintersCombo->OnChange = [this](TObject* Sender) { PrintersComboChange(Sender); };
        setupbtn = b.Button(output, "setupbtn", "Setup..", 350, 20, 80, 25);
        setupbtn->OnClick = [this](TObject* Sender) { setupbtnClick(Sender); };
        rdbSaveSheets = radio(output, "rdbSaveSheets", "Save the Thumbsheets to the following filename stem:", 54);
        edtsavename = b.Edit(output, "edtsavename", "", 20, 76, 320);
        btnExpBrowse = b.Button(output, "btnExpBrowse", "Browse..", 350, 74, 80, 25);
        btnExpBrowse->OnClick = [this](TObject* Sender) { btnExpBrowseClick(Sender); };
        b.Label(this, "", "Resolution of destination file (Pixels):", 30, 292);
        // The pixel size of saved sheets runs from 200 to 2400 in steps of 100 and starts at 1024
        // x 768. When printing, the run uses the printer page size instead.
        spnhorzres = spin("spnhorzres", "Width:", 30, 312, 200, 2400, 100, 1024);
        Spnvertres = spin("Spnvertres", "Height:", 230, 312, 200, 2400, 100, 768);
        // Both radios share one handler, because either click only needs the enabled states
        // refreshed from rdbSaveSheets.
        rdbPrintSheets->OnClick = [this](TObject* Sender) { rdbSaveSheetsClick(Sender); };
        rdbSaveSheets->OnClick = [this](TObject* Sender) { rdbSaveSheetsClick(Sender); };
        rdbPrintSheets->SetChecked(true);

        btnHelp = b.Add(new TBitBtn(this), this, "btnHelp", 10, 364, 70, 26);
        btnHelp->SetKind(bkHelp);
        btnHelp->OnClick = [this](TObject* Sender) { HelpClick(Sender); };
        btnPreview = b.Button(this, "btnPreview", "Preview..", 90, 364, 80, 26);
        btnPreview->OnClick = [this](TObject* Sender) { btnPreviewClick(Sender); };
        BitBtn1 = b.Button(this, "BitBtn1", "Advanced..", 180, 364, 86, 26);
        BitBtn1->OnClick = [this](TObject* Sender) { BitBtn1Click(Sender); };
        btnCancel = b.Add(new TBitBtn(this), this, "btnCancel", 290, 364, 80, 26);
        btnCancel->SetKind(bkCancel);
        btnOK = b.Add(new TBitBtn(this), this, "btnOK", 380, 364, 80, 26);
        btnOK->SetKind(bkOK);
        // mrNone stops the button from closing the form by itself. btnOKClick sets the modal
        // result only after the name check passes, so a missing name leaves the dialog open.
        btnOK->SetModalResult(mrNone);
        btnOK->OnClick = [this](TObject* Sender) { btnOKClick(Sender); };
        // Brings the enabled states into line with the initial printer choice before the form is
        // first shown.
        rdbSaveSheetsClick(nullptr);
    });
    Options = new TdlgThumbSheetOptions(this);
    // The options dialog's Preview button reuses this form's preview, with btnPreview passed as
    // the sender.
    Options->OnPreview = [this] { btnPreviewClick(btnPreview); };
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
}

// Copies the printer list and the current printer's index into the combo. Any exception is
// swallowed, and the combo then keeps whatever it already held.
void TdlgThumbSheet::FillPrinters() {
    try {
        PrintersCombo->GetItems()->Assign(Printer()->GetPrinters());
        PrintersCombo->SetItemIndex(Printer()->GetPrinterIndex());
    } catch (...) {}
}

void TdlgThumbSheet::FormShow(TObject* Sender) {
    // SELECTED is enabled only when the main window installed AnySelected and it answers true.
    // Otherwise ALL is forced, so a disabled radio cannot stay checked.
    const bool selected = ExportWindow().AnySelected && ExportWindow().AnySelected();
    rdbselected->SetEnabled(selected);
    if (!selected) rdball->SetChecked(true);
    FillPrinters();
    // A default name is set only while the box is empty, so a name typed or browsed on an earlier
    // showing survives. With no CurrentFolder answer the default is just "Thumbs.jpg".
    if (edtsavename->GetText().empty())
        edtsavename->SetText((ExportWindow().CurrentFolder ? ExportWindow().CurrentFolder() : std::string()) +
                             "Thumbs.jpg");
    rdbSaveSheetsClick(nullptr);
}

// Save mode enables the name, browse and resolution controls and disables the printer combo and
// Setup; print mode does the reverse. This leaves editable only what CreateThumbnails reads for
// the chosen output.
void TdlgThumbSheet::rdbSaveSheetsClick(TObject* Sender) {
    const bool save = rdbSaveSheets->GetChecked();
    for (TControl* c : std::initializer_list<TControl*>{edtsavename, btnExpBrowse, spnhorzres, Spnvertres})
        c->SetEnabled(save);
    for (TControl* c : std::initializer_list<TControl*>{PrintersCombo, setupbtn}) c->SetEnabled(!save);
}

void TdlgThumbSheet::PrintersComboChange(TObject* Sender) {
    try {
        // The combo's index goes straight to the printer list, relying on FillPrinters having
        // filled the combo in that list's order. Failures are ignored.
        Printer()->SetPrinterIndex(PrintersCombo->GetItemIndex());
    } catch (...) {}
}

void TdlgThumbSheet::setupbtnClick(TObject* Sender) {
    TPrinterSetupDialog dialog(nullptr);
    // The result of Execute is ignored: the combo is refilled either way, because the setup dialog
    // can change the current printer.
    dialog.Execute();
    FillPrinters();
}

void TdlgThumbSheet::btnExpBrowseClick(TObject* Sender) {
    TSaveImagoDialog dialog(nullptr);
    dialog.SetTitle("Choose an inital file name to save to");
    dialog.SetDefaultExt(".jpg");
    dialog.SetFilter(
        "JPEG Files|*.jpg;*.jpeg|GIF Files|*.gif|TIFF Files|*.tif;*.tiff|PCX Files|*.pcx|PNG Files|*.png|"
        "Windows and OS/2 BMP Files|*.bmp");
    // The dialog opens on the current stem, and the box changes only when the user accepts.
    dialog.SetFileName(edtsavename->GetText());
    if (dialog.Execute()) edtsavename->SetText(dialog.GetFileName());
}

void TdlgThumbSheet::BitBtn1Click(TObject* Sender) {
    // CreateThumbnails reads the options straight from this dialog's controls, so nothing is
    // copied back here.
    Options->ShowModal();
}

void TdlgThumbSheet::HelpClick(TObject* Sender) {
    Application->HelpContext(kThumbSheetHelpContext);
}

void TdlgThumbSheet::btnOKClick(TObject* Sender) {
    // Trim makes a name of only spaces count as missing. In print mode the name is not checked at
    // all.
    if (rdbSaveSheets->GetChecked() && Trim(edtsavename->GetText()).empty()) {
        MessageDlg("You have not specified a file name!", mtWarning, {mbOK}, 0);
        return;
    }
    // The bitmap is only the drawing surface for saved sheets and is discarded afterwards. The
    // dialog closes with OK whether the run finished, was stopped or threw.
    try {
        TBitmap sheet;
        CreateThumbnails(&sheet, false);
    } catch (...) {}
    if (rdbPrintSheets->GetChecked()) TellPdfPrintouts();
    SetModalResult(mrOk);
}

void TdlgThumbSheet::btnPreviewClick(TObject* Sender) {
    // The form is kept in the Preview member while it is shown. Because every exception is caught
    // first, the free and reset below run on every path.
    Preview = new TdlgPreview(this);
    try {
        TBitmap sheet;
        // In preview mode CreateThumbnails draws only the first sheet into the local bitmap. It
        // returns false when nothing was drawn or the run was stopped, and then no preview
        // appears.
        if (CreateThumbnails(&sheet, true)) {
            // The percentage compares the preview's width with a reference width: a third of the
            // printer page width when printing, otherwise the chosen horizontal resolution. For
            // example, a 1024-wide file sheet previewed 951 pixels wide gives 951 / 1024 * 100 =
            // 92.9, shown as 93%.
            const double reference =
                rdbPrintSheets->GetChecked() ? Printer()->GetPageWidth() / 3 : spnhorzres->GetValue();
            // max(reference, 1.0) keeps a zero reference from dividing by zero.
            const Integer percent = Integer(std::nearbyint(sheet.GetWidth() / std::max(reference, 1.0) * 100));
            Preview->SetCaption("Preview of First Thumbnail Sheet (Scaled to " + std::to_string(percent) + "%)");
            Preview->imgpreview->Assign(&sheet);
            Preview->ShowModal();
        }
    } catch (...) {}
    Preview->Free();
    Preview = nullptr;
}
