#pragma once
// The batch conversion dialog, "Batch Conversion": one chain of operations for every selected
// file (load, turn or flip, resize, colour depth) and a save in the chosen format under a name
// made from the file's (overwriting it, in another folder, or with a prefix). OK runs the batch
// and closes the dialog, whether the run was refused, completed or cancelled. The progress window
// (the main window's) stands above the dialog; its Cancel (or Escape) stops the run between two
// files, and the run then says how many files it converted.
//
// The files are converted by workers (catalogue/batch_workers.h) a few files ahead of the
// user-interface thread, which takes them in the selection's order: the progress, the overwrite
// protocol with the new file complete beside its target, the deletes of originals and the
// messages come one file after another, as if one thread did everything. An original is deleted
// only after a save under another name that left a non-empty file that reads back. A file that
// fails is named with its cause as it fails (its reader's words, the step that failed, or the
// system's cause of a failed write), and again in the message at the end, which counts the files
// converted.
//
// It reaches the main window through FileOpsWindow() (dialogs/file_ops_window.h).

#include <string>
#include <vector>

#include "catalogue/batch_workers.h"
#include "framework/forms.h"

class TBitBtn;
class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TFilterComboBox;
class TGroupBox;
class TLabel;
class TRadioButton;
class TSpinEdit;

// A file a batch did not convert, and why (a sentence).
struct TBatchFailure {
    std::string File;
    std::string Cause;
};

class TdlgBatchConversion : public TForm {
    LUMORA_CLASS(TdlgBatchConversion, TForm)
public:
    explicit TdlgBatchConversion(TComponent* AOwner);

    // The formats offered, as the filter of the format list.
    static const char* const SaveFormatFilter;
    // The name a converted file gets: FullName with the extension Ext, in Folder (with
    // "Save to Directory:"), with Prefix before it (with "Add Prefix to Filename:") or as it is.
    enum TNameMode { nmOverwrite, nmSaveToDir, nmAddPrefix };
    static std::string TargetName(const std::string& FullName, const std::string& Ext, TNameMode Mode,
                                  const std::string& Folder, const std::string& Prefix);

    // The message at the end of a run: completed, or stopped at a failure (Stopped); how many of
    // the Images were converted; each file not converted with its cause (the first twenty, the
    // rest counted); and whether files that are no pictures were passed over.
    static std::string EndText(bool Stopped, Integer Converted, Integer Images,
                               const std::vector<TBatchFailure>& NotConverted, bool NonImages);

    void FormShow(TObject* Sender);
    // OK: the batch.
    void BitBtn4Click(TObject* Sender);
    void rdbTransformNoneClick(TObject* Sender);
    void chkMaintainAspectRatioClick(TObject* Sender);
    void spnResizePercentWidthChange(TObject* Sender);
    void chkSetImageColourDepthClick(TObject* Sender);
    void rdbAddPrefixClick(TObject* Sender);
    void btnsavedirClick(TObject* Sender);
    void BitBtn1Click(TObject* Sender);

    // The chain the controls describe (the JPEG quality apart).
    TBatchOperations Operations();
    TNameMode NameMode();
    // The extension of the chosen format (".png").
    std::string ChosenExtension();

    // The number of workers a run uses (0: one per core, at most 8), and what each does with a
    // file (tests hold a file as a slow disk would).
    Integer WorkerCount = 0;
    TBatchConverter Converter = ConvertBatchFile;

    TLabel* lblTitle = nullptr;
    TGroupBox* GroupBox1 = nullptr;
    TRadioButton* rdbTransformNone = nullptr;
    TRadioButton* rdbTransformRotate = nullptr;
    TSpinEdit* spnRotateValue = nullptr;
    TLabel* lblDegrees = nullptr;
    TRadioButton* rdbTransformFlipHorz = nullptr;
    TRadioButton* rdbTransformFlipVert = nullptr;
    TGroupBox* GroupBox2 = nullptr;
    TRadioButton* rdbResizeNone = nullptr;
    TRadioButton* rdbResizePercent = nullptr;
    TSpinEdit* spnResizePercentWidth = nullptr;
    TSpinEdit* spnResizePercentHeight = nullptr;
    TRadioButton* rdbResizeDimensions = nullptr;
    TSpinEdit* spnResizeWidth = nullptr;
    TSpinEdit* spnResizeHeight = nullptr;
    TCheckBox* chkMaintainAspectRatio = nullptr;
    TGroupBox* GroupBox3 = nullptr;
    TCheckBox* chkSetImageColourDepth = nullptr;
    TComboBox* cmbDepth = nullptr;
    TGroupBox* GroupBox4 = nullptr;
    TLabel* lblSaveFormat = nullptr;
    TFilterComboBox* FilterComboBox1 = nullptr;
    TRadioButton* rdbOverwriteFile = nullptr;
    TRadioButton* rdbSaveToDir = nullptr;
    TEdit* edtSaveDir = nullptr;
    TButton* btnsavedir = nullptr;
    TRadioButton* rdbAddPrefix = nullptr;
    TEdit* edtAddPrefix = nullptr;
    TCheckBox* chkDeleteOriginal = nullptr;
    TCheckBox* chkHighQuality = nullptr;
    TBitBtn* BitBtn1 = nullptr;  // Help
    TBitBtn* BitBtn3 = nullptr;  // Cancel
    TBitBtn* BitBtn4 = nullptr;  // OK

private:
    // The run over the selected files; false when it was refused before the first file.
    bool RunBatch();
};
