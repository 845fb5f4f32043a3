#pragma once
// The supported-formats dialog, "Supported Formats": the seven format records on its controls
// (the extensions of each kind, what a single and a double click do, the editor; the database
// page stays hidden), the known-format list read from "fmt.res" in the program folder, the
// media formats the system plays, the default records built from them, the ".fmt" files with
// which the user saves and restores the records, and the file associations of each kind with
// the desktop (catalogue/file_associations.h), the bookmark-list class and the Send To link.
//
// The known-format list lives as long as the form. The controls hold edited copies of the
// records until OK.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/lm_types.h"
#include "framework/forms.h"

class TBitBtn;
class TButton;
class TCheckBox;
class TCheckListBox;
class TComboBox;
class TEdit;
class TGroupBox;
class TLabel;
class TOpenDialog;
class TPageControl;
class TSaveDialog;
class TTabSheet;

// One entry of the known-format list.
struct TFileFormat {
    std::string Description;
    std::string Extension;        // a lower-case mask ("*.jpg")
    Byte Kind = 0;                // the TLMFileTypes ordinal, image to office
    bool Supported = false;
};

// What the formats reach outside the catalogue; the program installs the main window's.
struct TFormatServices {
    // The program folder (of "fmt.res") and the folder standing for the Windows folder (of
    // "win.ini"), each with a trailing "/".
    std::function<std::string()> ProgramFolder;
    std::function<std::string()> WindowsFolder;
    // Reports that a file could not be saved.
    std::function<void(const std::string& FileName)> ReportSaveError;
    // The program's file, which the desktop entries start.
    std::function<std::string()> ProgramFile;
    // The false extension used for renaming (".lm"), read and set.
    std::function<std::string()> GetFalseExtension;
    std::function<void(const std::string& Ext)> SetFalseExtension;
    // Whether a first run offers the desktop's image associations and the Send To link and
    // registers the bookmark-list class. Tests that start the whole program switch it off.
    bool OfferDesktopSetup = true;
    // The extensions the system's media engine plays (".MP3"), for "Expand Format Support".
    std::function<std::vector<std::string>()> MediaExtensions;
};
TFormatServices& FormatServices();

// The controls of one kind, by the kind's ordinal (lmImage .. lmOther); the other kind has no
// extensions edit, "Select.." or "File Associations.." button.
struct TFormatKindControls {
    TCheckBox* Support = nullptr;
    TEdit* Extensions = nullptr;
    TButton* Select = nullptr;
    TComboBox* SingleClick = nullptr;
    TComboBox* DoubleClick = nullptr;
    TEdit* Editor = nullptr;
    TButton* Browse = nullptr;
    TComboBox* Database = nullptr;
    TButton* Associations = nullptr;
};

class TdlgFormats : public TForm {
    LUMORA_CLASS(TdlgFormats, TForm)
public:
    // Builds the form, reads the known-format list and fills the combo boxes from their Tags.
    explicit TdlgFormats(TComponent* AOwner);
    ~TdlgFormats() override;

    // The check boxes of the kinds ("Images" ... "Other"), each enabling its kind's controls.
    TCheckBox *chkSupportimages = nullptr, *chkSupportVideos = nullptr, *chkSupportSounds = nullptr,
              *chkSupportText = nullptr, *chkSupportCustom = nullptr, *chkSupportOffice = nullptr,
              *chkSupportOther = nullptr;
    TPageControl* pgcFormats = nullptr;
    TTabSheet *tabExtensions = nullptr, *TabClick = nullptr, *TabDblClick = nullptr, *TabEditor = nullptr,
              *TabDB = nullptr, *TabAssociations = nullptr;
    TEdit *edtExtImages = nullptr, *edtExtVideos = nullptr, *edtExtSounds = nullptr, *edtExtText = nullptr,
          *edtExtCustom = nullptr, *edtextoffice = nullptr;
    TButton *btnExtImages = nullptr, *btnExtvideos = nullptr, *btnExtsounds = nullptr, *btnExttext = nullptr,
            *btnExtcustom = nullptr, *btnExtOffice = nullptr;
    TComboBox *cmbSCImages = nullptr, *cmbSCVideos = nullptr, *cmbSCSounds = nullptr, *cmbSCText = nullptr,
              *cmbSCCustom = nullptr, *cmbSCOffice = nullptr, *cmbSCOther = nullptr;
    TComboBox *cmbDCImages = nullptr, *cmbDCVideos = nullptr, *cmbDCSounds = nullptr, *cmbDCText = nullptr,
              *cmbDCCustom = nullptr, *cmbDCOffice = nullptr, *cmbDCOther = nullptr;
    TEdit *edtEditorImages = nullptr, *edtEditorVideos = nullptr, *edtEditorSounds = nullptr,
          *edtEditorText = nullptr, *edtEditorCustom = nullptr, *edtEditorOffice = nullptr,
          *edtEditorOther = nullptr;
    TButton *btnEditorImages = nullptr, *btnEditorVideos = nullptr, *btnEditorSounds = nullptr,
            *btnEditorText = nullptr, *btnEditorCustom = nullptr, *btnEditorOffice = nullptr,
            *btnEditorOther = nullptr;
    TComboBox *cmbDBImages = nullptr, *cmbDBVideos = nullptr, *cmbDBSounds = nullptr, *cmbDBText = nullptr,
              *cmbDBCustom = nullptr, *cmbDBOffice = nullptr, *cmbDBOther = nullptr;
    TLabel* lblnewext = nullptr;
    TComboBox* cmbnewext = nullptr;
    TButton *btnAssocImages = nullptr, *btnAssocVideos = nullptr, *btnAssocSounds = nullptr,
            *btnAssocText = nullptr, *btnAssocCustom = nullptr, *btnAssocOffice = nullptr;
    // The framed box "Multimedia": the media formats of "win.ini" as masks ("*.wav;*.mid;"),
    // "-" until first asked for, and "Expand Format Support".
    TGroupBox* grpMultimedia = nullptr;
    TEdit* edtMCIFormats = nullptr;
    TButton* btnBuildExtensions = nullptr;
    TButton *btnDefault = nullptr, *btnsave = nullptr, *btnload = nullptr;
    TBitBtn *BitBtn4 = nullptr, *BitBtn1 = nullptr, *BitBtn2 = nullptr;
    TOpenDialog* DlgOpenExe = nullptr;

    // The controls of a kind (by its ordinal).
    const TFormatKindControls& KindControls(TLMFileTypes Kind) const { return FKinds[Kind]; }

    void FormShow(TObject* Sender);
    // The records onto the controls.
    void LoadSettingsToForm();
    // Any kind's check box: enables or disables the kind's controls.
    void chkSupportClick(TObject* Sender);
    // OK: the controls back into the records and the false-extension setting.
    void BitBtn4Click(TObject* Sender);
    void btnDefaultClick(TObject* Sender);
    // "Browse.." of any kind: the editor program.
    void BtnEditor(TObject* Sender);
    // "Select.." of image, video, sound, text and office: the choose dialog; of custom: the add
    // dialog.
    void btnExtImagesClick(TObject* Sender);
    void btnExtcustomClick(TObject* Sender);
    // "File Associations.." of a kind; with the dialog itself as Sender the first run's image
    // step.
    void btnAssocImagesClick(TObject* Sender);
    void btnBuildExtensionsClick(TObject* Sender);
    // The kind of a "Select.." or "File Associations.." button, by the words in its name
    // ("image", "sound", "video", "text", "office", "custom", tested in that order); the dialog
    // itself is images. lmnone for anything else.
    TLMFileTypes GetFormatInfo(TObject* Sender) const;
    // Registers the bookmark-list class.
    void AddBookmarkIcon();
    // Offers the Send To link and makes it.
    void createsendto();

    // Reads "fmt.res": "Format1" to "Format200" of section "Formats" up to an "END", each
    // "mask#description#KIND#SUPPORTED". A missing file warns and leaves the list empty; a
    // malformed entry asks whether to go on.
    void CreateFormatList();
    void ClearFormatList();
    const std::vector<TFileFormat>& FormatList() const { return FFormatList; }

    // The masks of every entry of the kind, each followed by ";", unsupported ones when asked.
    std::string GetAllFormats(TLMFileTypes Kind, bool IncludeUnsupported) const;
    // Adds the lower-cased mask of every entry of the kind to List.
    void LoadFormatsToListBox(TLMFileTypes Kind, TCheckListBox* List) const;
    // The entry for one mask: a false extension is a supported image, an unknown mask an
    // unsupported entry without description.
    void expandextension(const std::string& Mask, TFileFormat& Entry) const;

    // Resets the seven records to their defaults from the known-format list.
    void GetDefaultSettings();
    // The same, then the image file-association step when asked.
    void GetDefaultSettings_BuildList(bool AskAssociations);

    // The keys of section "MCI Extensions" of "win.ini" as masks; "" on any failure.
    std::string DetectMCISupportedFIles();
    // Whether the system plays files of the mask.
    bool TestMultiMediaSupport(const std::string& Mask);

    // Save the seven records to a ".fmt" file, and load them from one.
    void btnsaveClick(TObject* Sender);
    void btnloadClick(TObject* Sender);

protected:
    // Shows the records on the dialog's controls.
    virtual void RefreshControls() { LoadSettingsToForm(); }

private:
    void BuildForm();
    std::vector<TFileFormat> FFormatList;
    std::array<TFormatKindControls, 7> FKinds{};
};

// The texts of the action and storage combo boxes, by their Tag (1, 2, 3, 11 or 12).
std::vector<std::string> FormatComboItems(Integer Tag);
// The masks of an extensions edit ("*.jpg; *.png;"), split at ";" and trimmed, empty ones left
// out.
std::vector<std::string> SplitMasks(const std::string& Text);

// The formats dialog while it exists.
extern TdlgFormats* dlgFormats;
