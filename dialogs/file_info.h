#pragma once
// The file information dialog, "File Information": the facts about one file or about the
// selected files (their total size, their folders, the files that cannot be read), their
// description and their attributes. The opener fills the name, the facts and the description for
// one file, with its record in ShowFileRecord; for the selected files it leaves ShowFileRecord
// cleared and the dialog gathers the facts itself when it shows. OK writes the attribute boxes
// to every file (a grayed box leaves that attribute of each file alone) and a changed description
// to the file or, through the main window, to the selection.
//
// On Linux only read-only can be changed (the write permission); hidden follows the dot of a
// name and is shown disabled; archive and system do not exist and stay disabled.

#include <string>

#include "catalogue/lm_types.h"
#include "framework/forms.h"

class TBevel;
class TBitBtn;
class TCheckBox;
class TFileRecordComp;
class TGroupBox;
class TLabel;
class TMemo;

class TdlgFileInfo : public TForm {
    LUMORA_CLASS(TdlgFileInfo, TForm)
public:
    explicit TdlgFileInfo(TComponent* AOwner);

    // Adds "Caption:  Value" to memfileinfo, unless Value is empty.
    void AddInfoLine(const std::string& Caption, const std::string& Value);

    void FormShow(TObject* Sender);
    void btnokClick(TObject* Sender);
    void BitBtn3Click(TObject* Sender);
    // The boxes from the file's attributes; a file held in the database, or one whose attributes
    // cannot be read, disables them.
    void GetFileAttributeInformation(const TFileRecord& FileRecord);
    // Writes the boxes that are not grayed to the file's attributes (only when they change); false
    // when the user chose to stop after a failure.
    bool SetFileAttributeInformation(const TFileRecord& FileRecord);
    // The facts of the selected files, with the cancellable progress above 100 files.
    void GetMultipleFileInformation();
    void DisableAttributes();
    void txtDescriptionChange(TObject* Sender);
    void MemoChange(TObject* Sender);

    // Set by an OK that changed the description: the next showing starts in the description.
    static bool FocusDescription;

    TLabel* lblfile = nullptr;
    TBevel* Bevel1 = nullptr;
    TGroupBox* GroupBox3 = nullptr;
    TMemo* memfileinfo = nullptr;
    // The keywords of the file: never shown (keywords are not kept).
    TGroupBox* GroupBox2 = nullptr;
    TGroupBox* GroupBox1 = nullptr;
    TMemo* txtDescription = nullptr;
    TGroupBox* grpAttributes = nullptr;
    TCheckBox* chkReadOnly = nullptr;
    TCheckBox* chkArchive = nullptr;
    TCheckBox* chkSystem = nullptr;
    TCheckBox* chkHidden = nullptr;
    TBitBtn* btnok = nullptr;
    TBitBtn* BitBtn2 = nullptr;
    TBitBtn* BitBtn3 = nullptr;
    // The description-changed flag.
    TCheckBox* chkdescrchanged = nullptr;
    // The one file shown; an empty Name means the selected files.
    TFileRecordComp* ShowFileRecord = nullptr;

private:
    bool ShowsSelection() const;
};
