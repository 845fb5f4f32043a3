#pragma once
// The print dialog, "Print Image": prints the current image or text file, or every selected
// file, on the application's printer, with margins in percent of the page, centring, the
// orientation chosen for the picture and a small page preview. Text prints in the orientation the
// user chose (portrait unless they turned the page), not in one chosen for a picture. The caller hands over the view
// whose picture is printed (PrintView), the text control holding the current text
// (PrintRichEdit) and the file (PrintFileRecord), enables "Print All Selected Files" when several
// files are selected, and shows the dialog modally.
//
// It reaches the main window through FileOpsWindow() (dialogs/file_ops_window.h).

#include <string>

#include "framework/forms.h"
#include "framework/printers.h"

class TBitBtn;
class TBitmap;
class TButton;
class TCheckBox;
class TComboBox;
class TFileRecordComp;
class TGroupBox;
class TImage;
class TImagoView;
class TImgFunctions;
class TLabel;
class TPanel;
class TPrinterSetupDialog;
class TRadioButton;
class TRichEdit;
class TSpinEdit;

// Prints RichEdit's text Copies times, a job each named Title (none with "NoTextFileTitles"),
// after loading the file FileName into it when one is given. False on any failure.
bool PrintTextFile(TRichEdit* RichEdit, const std::string& FileName, Integer Copies, std::string Title);
// The name of a text's print job titled Title: empty with "NoTextFileTitles". A command that asks
// for the printer first gives it this title, so the dialog offers the file the job goes to.
std::string TextJobTitle(const std::string& Title);

// Tells the user where the pages of a command's print jobs went when they went to PDF files (no
// printer, or "Print to PDF"): the file, or the folder of several. A command calls it once after
// its jobs, also after one failed; nothing is told when the jobs went to a printer.
void TellPdfPrintouts();

// The orientation that shows a W x H picture larger on a page of PW x PH pixels (portrait) less
// the margins in percent: landscape when its fit there is wider.
TPrinterOrientation BestOrientation(Integer W, Integer H, Integer PW, Integer PH, Integer HorzPercent,
                                    Integer VertPercent);

class TdlgPrinter : public TForm {
    LUMORA_CLASS(TdlgPrinter, TForm)
public:
    explicit TdlgPrinter(TComponent* AOwner);

    void FormShow(TObject* Sender);
    void OKbtnClick(TObject* Sender);
    void CancelbtnClick(TObject* Sender);
    void setupbtnClick(TObject* Sender);
    void PrintersComboChange(TObject* Sender);
    void chkpreviewClick(TObject* Sender);
    void chkAUtoOrientClick(TObject* Sender);
    void chkCentreImageClick(TObject* Sender);
    void rdbPrintSIngleClick(TObject* Sender);
    void btnhelpClick(TObject* Sender);
    void SetBestLayout();
    void UpdatePrintPosition();
    void PrintSelectedFiles();

    // Handed over by the caller.
    TImagoView* PrintView = nullptr;
    TRichEdit* PrintRichEdit = nullptr;
    TFileRecordComp* PrintFileRecord = nullptr;

    TGroupBox* grpWhat = nullptr;
    TRadioButton* rdbPrintSIngle = nullptr;
    TRadioButton* rdbPrintSelection = nullptr;
    TGroupBox* PrinterGrp = nullptr;
    TComboBox* PrintersCombo = nullptr;
    TButton* setupbtn = nullptr;
    TSpinEdit* spnCopies = nullptr;
    TGroupBox* Optiongrp = nullptr;
    TCheckBox* chkAUtoOrient = nullptr;
    TCheckBox* chkCentreImage = nullptr;
    TSpinEdit* spnHorzBorder = nullptr;
    TSpinEdit* spnVertBorder = nullptr;
    TGroupBox* GroupBox2 = nullptr;
    TCheckBox* chkpreview = nullptr;
    TPanel* pnlPreview = nullptr;
    TPanel* pnlpage = nullptr;
    TImage* imgPreview = nullptr;
    // Marks that the preview picture was made (also when making it failed).
    TCheckBox* chkPreviewMade = nullptr;
    TRichEdit* rePrint = nullptr;
    TPrinterSetupDialog* PrinterSetupDlg = nullptr;
    TBitBtn* OKbtn = nullptr;
    TBitBtn* Cancelbtn = nullptr;
    TBitBtn* btnhelp = nullptr;

private:
    bool CurrentIsText();
    // The picture printed as one job per copy, fitted into the page less the margins.
    // Copies jobs of the picture, each titled Title.
    bool PrintBitmapCopies(TBitmap* Bitmap, Integer Copies, const std::string& Title);
    Integer MarginX();
    Integer MarginY();

    TImgFunctions* FImg = nullptr;
    TPrinterOrientation FOrientation = poPortrait;
};
