#pragma once
// The file renamer, "File Renamer": renames the image files of one folder (optionally with the
// folders below it) from one extension to another, mostly to give images a false extension that
// other programs do not know and to give them their real one back ("Original Extension": the
// extension of the format the content shows). A name that is taken gets a number before its
// extension ("x2.png") or goes through the overwrite protocol; each file's description follows
// it. A file that is not renamed keeps its name and its description.
//
// The options dialog opens it (FalseExtensionsOn: its false-extension box is checked); it reaches
// the main window through FileOpsWindow() (dialogs/file_ops_window.h).

#include <memory>
#include <string>

#include "catalogue/descriptions.h"
#include "catalogue/move_journal.h"
#include "framework/forms.h"

class TButton;
class TCheckBox;
class TComboBox;
class TDiskScan;
class TEdit;
class TFileListBox;
class TLabel;

// The false extensions, as the program lists them.
inline constexpr const char* FalseExtensionMasks =
    "*.LMR;*.NDE;*.OCN;*.PICT;*.PX;*.QTE;*.QLVX;*.LM;*.QLX;*.X;*.QVX;*.XXX;";

class TdlgAutoRename_LM : public TForm {
    LUMORA_CLASS(TdlgAutoRename_LM, TForm)
public:
    explicit TdlgAutoRename_LM(TComponent* AOwner);

    // Set by the caller before showing: the first choices are "All Images" to ".jpg" when true,
    // else ".jpg/.jpeg" to "Original Extension".
    bool FalseExtensionsOn = false;

    void FormShow(TObject* Sender);
    void btnbrowseClick(TObject* Sender);
    void okClick(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
    // Renames one file as the lists say; false stops the whole run. Raises on a failure (the file
    // keeps its name).
    bool doautorename(const std::string& FileName);
    // The first free name FileName's folder + its name without extension + n + its extension,
    // n = 2 .. 20000; "" when all are taken. With Inform the user is told (OK or All; All stops
    // the telling until the next press of OK).
    std::string createnewfilename(const std::string& FileName, bool Inform);
    void DiskScanFileFound(TObject* Sender, const std::string& FileName);
    void DiskScanScanFinish(TObject* Sender);

    TLabel* Label1 = nullptr;
    TComboBox* cmbinext = nullptr;
    TLabel* Label2 = nullptr;
    TComboBox* cmboutext = nullptr;
    TLabel* Label3 = nullptr;
    TEdit* edtdirectory = nullptr;
    TButton* btnbrowse = nullptr;
    TCheckBox* Chksubdirectories = nullptr;
    TCheckBox* ChkRenameOnCollision = nullptr;
    TButton* ok = nullptr;
    TButton* cancel = nullptr;
    TButton* BitBtn1 = nullptr;
    TFileListBox* Files = nullptr;
    TDiskScan* DiskScan = nullptr;

private:
    // Writes the descriptions moved so far, lists the folder again and closes with OK.
    void FinishRun();

    // During a run: the renames' journal, which goes once the descriptions are written, at the
    // run's end.
    std::unique_ptr<TMoveJournalScope> FJournal;
    std::unique_ptr<TDescriptionBatch> FDescriptions;
};

// The process-wide collision-message flag: set by each press of the renamer's OK, cleared by the
// answer All to the collision message.
bool& RenamerCollisionMessages();
