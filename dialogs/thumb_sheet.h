#pragma once
// Thumbnail sheets: pages holding a grid of thumbnails of the current browse mode's files (all or
// the selected ones) with a heading and the files' names, printed (one job a sheet) or saved as
// pictures named from a stem ("Thumbs.jpg", "Thumbs_2.jpg" ...). Three forms:
// - TdlgThumbSheet, "Print/Export Thumbnail Sheets": what, how many a page, printer or file;
// - TdlgThumbSheetOptions, "Thumbnail Sheet Options": heading, colours, name position, margins;
// - TdlgPreview, "Preview": the first sheet, scaled to fit two thirds of the screen.
// The main window keeps the main dialog (which owns the options dialog) for the run. The layout
// rules are dialogs/thumb_sheet_layout.h; the run is thumb_sheet_run.cpp.
//
// They reach the main window through ExportWindow() and FileOpsWindow().

#include <functional>
#include <string>

#include "dialogs/thumb_sheet_layout.h"
#include "framework/forms.h"

class TBitBtn;
class TBitmap;
class TButton;
class TCheckBox;
class TColourList;
class TComboBox;
class TEdit;
class TImagoView;
class TLabel;
class TRadioButton;
class TSpinEdit;

class TdlgThumbSheetOptions : public TForm {
    LUMORA_CLASS(TdlgThumbSheetOptions, TForm)
public:
    explicit TdlgThumbSheetOptions(TComponent* AOwner);

    void chkcustomcoloursClick(TObject* Sender);
    // Either list: "Other.." asks the colour dialog.
    void cmbtextcolourChange(TObject* Sender);
    void btnPreviewClick(TObject* Sender);
    void HelpClick(TObject* Sender);

    TSheetNamePosition NamePosition() const;

    // The main dialog's preview (its btnPreviewClick).
    std::function<void()> OnPreview;

    TEdit* edtheader = nullptr;
    TCheckBox* chkAddPageNumber = nullptr;
    TCheckBox* chkcustomcolours = nullptr;
    TColourList* cmbbgcolour = nullptr;
    TColourList* cmbtextcolour = nullptr;
    TComboBox* cmbFileNamePosition = nullptr;
    TSpinEdit* spnHorzBorder = nullptr;
    TSpinEdit* spnVertBorder = nullptr;
    TButton* btnPreview = nullptr;
    TBitBtn* btnClose = nullptr;
    TBitBtn* btnHelp = nullptr;
};

class TdlgPreview : public TForm {
    LUMORA_CLASS(TdlgPreview, TForm)
public:
    explicit TdlgPreview(TComponent* AOwner);

    // The client area takes the size that shows the whole picture at the view's zoom.
    void FormShow(TObject* Sender);
    // Esc, Space and Enter close it.
    void FormKeyUp(TObject* Sender, Word& Key, TShiftState Shift);

    TImagoView* imgpreview = nullptr;
    TButton* btnClose = nullptr;
};

class TdlgThumbSheet : public TForm {
    LUMORA_CLASS(TdlgThumbSheet, TForm)
public:
    explicit TdlgThumbSheet(TComponent* AOwner);

    void FormShow(TObject* Sender);
    // OK: the run (or the warning for a missing name); the dialog closes with OK.
    void btnOKClick(TObject* Sender);
    void btnPreviewClick(TObject* Sender);
    void btnExpBrowseClick(TObject* Sender);
    void rdbSaveSheetsClick(TObject* Sender);
    void PrintersComboChange(TObject* Sender);
    void setupbtnClick(TObject* Sender);
    // "Advanced..": the options dialog.
    void BitBtn1Click(TObject* Sender);
    void HelpClick(TObject* Sender);

    // Renders every sheet (saved or printed), or with Preview only the first into Graphic;
    // false when the run was stopped.
    bool CreateThumbnails(TBitmap* Graphic, bool Preview);

    // The preview form while it is shown (tests look at it).
    TdlgPreview* Preview = nullptr;
    TdlgThumbSheetOptions* Options = nullptr;

    TRadioButton* rdball = nullptr;
    TRadioButton* rdbselected = nullptr;
    TCheckBox* chkImagesOnly = nullptr;
    TSpinEdit* spnHorzNo = nullptr;
    TSpinEdit* spnVertNo = nullptr;
    TRadioButton* rdbPrintSheets = nullptr;
    TComboBox* PrintersCombo = nullptr;
    TButton* setupbtn = nullptr;
    TRadioButton* rdbSaveSheets = nullptr;
    TEdit* edtsavename = nullptr;
    TButton* btnExpBrowse = nullptr;
    TSpinEdit* spnhorzres = nullptr;
    TSpinEdit* Spnvertres = nullptr;
    TButton* btnPreview = nullptr;
    TButton* BitBtn1 = nullptr;
    TBitBtn* btnOK = nullptr;
    TBitBtn* btnCancel = nullptr;
    TBitBtn* btnHelp = nullptr;

private:
    void FillPrinters();
};
