#pragma once
// The rename dialog, "Rename File": a new name and extension for one file, or, on the batch page
// (shown when several files are selected), a stem that every selected file takes with a running
// number of at least a given number of digits, each keeping its own extension. A renamed file's
// thumbnail, description and row follow it. The caller shows the dialog once per selected file
// with that file in RenameRecord and goes on while it closes with OK; a batch closes with Cancel.

#include <string>

#include "catalogue/lm_types.h"
#include "framework/forms.h"

class TButton;
class TCheckBox;
class TEdit;
class TFileRecordComp;
class TLabel;
class TPageControl;
class TSpinEdit;
class TTabSheet;

// The decimal text of Value with "0" in front up to MinDigits characters.
std::string BatchNumberText(Integer Value, Integer MinDigits);

class TdlgRename : public TForm {
    LUMORA_CLASS(TdlgRename, TForm)
public:
    explicit TdlgRename(TComponent* AOwner);

    // Renames every selected file to folder + Stem + number + its own extension, numbers from
    // StartValue. Stops at a cancel in the progress display or the overwrite dialog, or at No
    // after a failure; files renamed before stay renamed.
    void BatchRename(const std::string& Stem, Integer StartValue, Integer MinDigits);
    // Renames the file of Rec to NewName (in its folder) through the overwrite protocol, and its
    // references after it; false when the caller must stop.
    bool RenameFileAndRef(const TFileRecord& Rec, const std::string& NewName, bool Batch);

    void FormShow(TObject* Sender);
    void OKbtnClick(TObject* Sender);
    void ChkautorenameClick(TObject* Sender);
    void PageControl1Change(TObject* Sender);
    void btnhelpClick(TObject* Sender);

    TFileRecordComp* RenameRecord = nullptr;
    TPageControl* PageControl1 = nullptr;
    TTabSheet* Tabstandard = nullptr;
    TTabSheet* Tabbatch = nullptr;
    TLabel* RenameLabel = nullptr;
    TEdit* edtrenamefile = nullptr;
    TLabel* lbldot = nullptr;
    TEdit* edtrenameext = nullptr;
    TLabel* lblNote = nullptr;
    TCheckBox* Chkautorename = nullptr;
    TEdit* Edtbatchname = nullptr;
    TLabel* lblstartval = nullptr;
    TSpinEdit* spnstartval = nullptr;
    TLabel* lblmindigits = nullptr;
    TSpinEdit* spnmindigits = nullptr;
    TButton* OKbtn = nullptr;
    TButton* btnCancel = nullptr;
    TButton* btnhelp = nullptr;
};
