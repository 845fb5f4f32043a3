#pragma once
// The overwrite dialog, "Overwrite Confirmation": the file about to be replaced and the file
// coming in, each with its size, date, image dimensions and an optional preview, and the choices
// overwrite (OK with rename unchecked, or Yes), rename to a new name (OK), skip (No), cancel, and
// "&All" (overwrite, or rename automatically, every further clash until the states are reset).
//
// The protocol that shows it is the folder chooser's CheckConfirmOverwrite
// (dialogs/open_directory.h); the answers it keeps across the files of a batch are here.

#include <string>

#include "framework/forms.h"

class TButton;
class TCheckBox;
class TEdit;
class TImagoIO;
class TImagoView;
class TImgFunctions;
class TLabel;

// The answers given for all files of a batch, kept for the whole process until reset.
struct TFileOpStates {
    // Overwrite every further clash (also the All answer of the delete question).
    bool OverwriteAll = false;
    // Give every further clash its automatic name.
    bool AutoRename = false;
    // Delete or overwrite read-only files without asking again.
    bool ReadOnlyAll = false;
};
TFileOpStates& FileOpStates();
// Clears the three answers.
void ResetFileOpStates();

// The automatic name for a clash on Path: the affix and the file name without its extension
// (an affix starting with "^" goes in front, without the "^"; any other follows; an empty one is
// "^Copy of "); unless NameOnly, with Path's folder in front and its extension behind.
std::string DefaultRenameFileName(const std::string& Path, bool NameOnly, const std::string& Affix);

class TdlgOverwrite : public TForm {
    LUMORA_CLASS(TdlgOverwrite, TForm)
public:
    explicit TdlgOverwrite(TComponent* AOwner);

    // What it is asked about: the existing target and the incoming file (a full name, or a bare
    // name for a file that exists nowhere yet), and the affix of automatic names. The new name
    // offered is the automatic one with the target's extension: what is written is of the kind
    // the target's name says, whatever the incoming file's kind.
    void Prepare(const std::string& Target, const std::string& Incoming, const std::string& Affix);
    // The name the rename answer chose: the target's folder, the new name, "." and the new
    // extension (no "." without one).
    std::string NewTarget();

    void FormShow(TObject* Sender);
    void chkshowpreviewClick(TObject* Sender);
    void chkrenameClick(TObject* Sender);
    void edtnewnameEnter(TObject* Sender);
    void edtnewnameChange(TObject* Sender);
    void OKbtnClick(TObject* Sender);
    void btnallClick(TObject* Sender);

    TLabel* lblreplace = nullptr;
    TLabel* lblwith = nullptr;
    TLabel* lbltargetname = nullptr;
    TLabel* lbltargetsize = nullptr;
    TLabel* lbltargetdate = nullptr;
    TLabel* lbltargetdims = nullptr;
    TLabel* lblincomingname = nullptr;
    TLabel* lblincomingsize = nullptr;
    TLabel* lblincomingdate = nullptr;
    TLabel* lblincomingdims = nullptr;
    TImagoView* imgtarget = nullptr;
    TImagoView* imgincoming = nullptr;
    TImagoIO* iotarget = nullptr;
    TImagoIO* ioincoming = nullptr;
    TCheckBox* chkshowpreview = nullptr;
    TCheckBox* chkrename = nullptr;
    TEdit* edtnewname = nullptr;
    TLabel* lbldot = nullptr;
    TEdit* edtnewext = nullptr;
    TEdit* edtOverwrittenFileName = nullptr;
    TEdit* edtCopiedfilename = nullptr;
    TEdit* edtdefaultname = nullptr;
    TButton* OKbtn = nullptr;
    TButton* btnSkip = nullptr;
    TButton* btnall = nullptr;
    TButton* btnCancel = nullptr;

private:
    void ShowFacts(const std::string& FileName, TLabel* Name, TLabel* Size, TLabel* Date, TLabel* Dims);
    void LoadPreviews();
    void UpdateAllButton();
    TImgFunctions* FImgFunc = nullptr;
};
