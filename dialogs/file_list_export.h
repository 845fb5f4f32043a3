#pragma once
// The file list export, "Print/Export File List": chosen columns of the main file grid for all
// or the selected files, printed as text or saved as a comma-separated file (".txt" joined plain,
// ".csv" quoted as RFC 4180 does) or an HTML table (".htm", ".html"). The main window keeps the
// dialog for the run, so the fields' order and checks stay.
//
// It reaches the main window through ExportWindow() and FileOpsWindow().

#include <string>
#include <vector>

#include "dialogs/export_window.h"
#include "framework/forms.h"

class TBitBtn;
class TButton;
class TCheckBox;
class TCheckListBox;
class TEdit;
class TRadioButton;
class TRichEdit;

class TdlgFileList : public TForm {
    LUMORA_CLASS(TdlgFileList, TForm)
public:
    explicit TdlgFileList(TComponent* AOwner);

    // How a file name's extension writes the list.
    enum TListKind { lkPlain, lkCsv, lkHtml };
    static TListKind KindOfName(const std::string& FileName);

    void FormShow(TObject* Sender);
    void btnOKClick(TObject* Sender);
    // "Move Field Up" and "Move Field Down" (wrapping round).
    void bkmkupClick(TObject* Sender);
    void lbxFieldsClick(TObject* Sender);
    void rdbPrintListClick(TObject* Sender);
    void btnImpBrowseClick(TObject* Sender);
    void HelpClick(TObject* Sender);

    // The entries in their order: the column's name and caption.
    const std::vector<TGridColumnInfo>& Fields() const { return FFields; }

    TRadioButton* rdball = nullptr;
    TRadioButton* rdbselected = nullptr;
    TCheckListBox* lbxFields = nullptr;
    TButton* bkmkup = nullptr;
    TButton* bkmkdown = nullptr;
    TCheckBox* chkHeaderRow = nullptr;
    TRadioButton* rdbPrintList = nullptr;
    TRadioButton* rdbSaveList = nullptr;
    TEdit* edtlist = nullptr;
    TButton* btnImpBrowse = nullptr;
    TRichEdit* rtxFile = nullptr;
    TBitBtn* btnOK = nullptr;
    TBitBtn* btnCancel = nullptr;
    TBitBtn* btnHelp = nullptr;

private:
    // The list's lines; false when the progress was cancelled.
    bool MakeLines(TListKind Kind, bool Selected, std::vector<std::string>& Lines);
    std::vector<TGridColumnInfo> FFields;
};
