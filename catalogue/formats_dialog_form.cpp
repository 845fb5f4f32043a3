// The formats dialog's controls: one row per kind on each page.

#include "catalogue/formats_dialog.h"

#include "framework/comctrls.h"
#include "framework/dialogs.h"
#include "framework/edit_controls.h"
#include "framework/list_controls.h"
#include "framework/std_controls.h"
#include "imaging/dialogs/dialog_building.h"

namespace {

// One kind's row: its caption and the names, members and combo Tags of its controls (null
// where the kind has none).
struct TKindRow {
    // The kind of the row, and so the index into FKinds that BuildForm fills for it.
    TLMFileTypes Kind;
    const char* Caption;
    const char* Support;
    // A pointer to one of the dialog's public members: BuildForm assigns each new control through
    // it, so the named member and the FKinds entry point at the same control.
    TCheckBox* TdlgFormats::*SupportBox;
    const char* Extensions;
    TEdit* TdlgFormats::*ExtensionsEdit;
    const char* Select;
    TButton* TdlgFormats::*SelectButton;
    const char* SingleClick;
    TComboBox* TdlgFormats::*SingleClickBox;
    // Each Tag picks the item list of its combo through FormatComboItems, and BuildForm also
    // stores it on the combo box.
    Integer SingleClickTag;
    const char* DoubleClick;
    TComboBox* TdlgFormats::*DoubleClickBox;
    Integer DoubleClickTag;
    const char* Editor;
    TEdit* TdlgFormats::*EditorEdit;
    const char* Browse;
    TButton* TdlgFormats::*BrowseButton;
    const char* Database;
    TComboBox* TdlgFormats::*DatabaseBox;
    Integer DatabaseTag;
    // The "Other" row sets this and the extensions edit and "Select.." button to null, so it gets
    // no edit, button or "Associations" row.
    const char* Associations;
    TButton* TdlgFormats::*AssociationsButton;
};

using D = TdlgFormats;
// One row per kind, in ordinal order from images to other; the order also sets each row's height
// on the pages. Images alone get database Tag 12, with the false-extension choice. Sounds get
// double-click Tag 2, and custom and other get Tag 1 for both clicks.
const TKindRow kRows[] = {
    {lmImage, "Images", "chkSupportimages", &D::chkSupportimages, "edtExtImages", &D::edtExtImages, "btnExtImages",
     &D::btnExtImages, "cmbSCImages", &D::cmbSCImages, 2, "cmbDCImages", &D::cmbDCImages, 3, "edtEditorImages",
     &D::edtEditorImages, "btnEditorImages", &D::btnEditorImages, "cmbDBImages", &D::cmbDBImages, 12, "btnAssocImages",
     &D::btnAssocImages},
    {lmVideo, "Videos", "chkSupportVideos", &D::chkSupportVideos, "edtExtVideos", &D::edtExtVideos, "btnExtvideos",
     &D::btnExtvideos, "cmbSCVideos", &D::cmbSCVideos, 2, "cmbDCVideos", &D::cmbDCVideos, 3, "edtEditorVideos",
     &D::edtEditorVideos, "btnEditorVideos", &D::btnEditorVideos, "cmbDBVideos", &D::cmbDBVideos, 11, "btnAssocVideos",
     &D::btnAssocVideos},
    {lmSound, "Sounds", "chkSupportSounds", &D::chkSupportSounds, "edtExtSounds", &D::edtExtSounds, "btnExtsounds",
     &D::btnExtsounds, "cmbSCSounds", &D::cmbSCSounds, 2, "cmbDCSounds", &D::cmbDCSounds, 2, "edtEditorSounds",
     &D::edtEditorSounds, "btnEditorSounds", &D::btnEditorSounds, "cmbDBSounds", &D::cmbDBSounds, 11, "btnAssocSounds",
     &D::btnAssocSounds},
    {lmText, "Text", "chkSupportText", &D::chkSupportText, "edtExtText", &D::edtExtText, "btnExttext", &D::btnExttext,
     "cmbSCText", &D::cmbSCText, 2, "cmbDCText", &D::cmbDCText, 3, "edtEditorText", &D::edtEditorText, "btnEditorText",
     &D::btnEditorText, "cmbDBText", &D::cmbDBText, 11, "btnAssocText", &D::btnAssocText},
    {lmCustom, "Custom", "chkSupportCustom", &D::chkSupportCustom, "edtExtCustom", &D::edtExtCustom, "btnExtcustom",
     &D::btnExtcustom, "cmbSCCustom", &D::cmbSCCustom, 1, "cmbDCCustom", &D::cmbDCCustom, 1, "edtEditorCustom",
     &D::edtEditorCustom, "btnEditorCustom", &D::btnEditorCustom, "cmbDBCustom", &D::cmbDBCustom, 11, "btnAssocCustom",
     &D::btnAssocCustom},
    {lmOffice, "Office/HTML", "chkSupportOffice", &D::chkSupportOffice, "edtextoffice", &D::edtextoffice,
     "btnExtOffice", &D::btnExtOffice, "cmbSCOffice", &D::cmbSCOffice, 2, "cmbDCOffice", &D::cmbDCOffice, 3,
     "edtEditorOffice", &D::edtEditorOffice, "btnEditorOffice", &D::btnEditorOffice, "cmbDBOffice", &D::cmbDBOffice,
     11, "btnAssocOffice", &D::btnAssocOffice},
    {lmOther, "Other", "chkSupportOther", &D::chkSupportOther, nullptr, nullptr, nullptr, nullptr, "cmbSCOther",
     &D::cmbSCOther, 1, "cmbDCOther", &D::cmbDCOther, 1, "edtEditorOther", &D::edtEditorOther, "btnEditorOther",
     &D::btnEditorOther, "cmbDBOther", &D::cmbDBOther, 11, nullptr, nullptr},
};

// With seven rows, each page's rows sit at 12, 42, 72, 102, 132, 162 and 192.
constexpr Integer kRowTop = 12;
constexpr Integer kRowStep = 30;

}  // namespace

// Longer Tags only add items at the end. A shared item therefore keeps its index whatever the Tag:
// Tag 1 gives three items, 2 gives four and 3 gives five. Tag 11 gives three and 12 gives four,
// and any other Tag gives an empty list.
std::vector<std::string> FormatComboItems(Integer Tag) {
    std::vector<std::string> items;
    if (Tag >= 1 && Tag <= 3) {
        items = {"Ignore (do not display)", "Use the Desktop's Default Program", "Display with Specified Editor"};
        if (Tag >= 2) items.push_back("Display with Lumora");
        if (Tag == 3) items.push_back("Display Full-Screen in Lumora");
    } else if (Tag == 11 || Tag == 12) {
        items = {"Do not insert this file type into the database",
                 "Insert references to these files into the database", "Store file within the Lumora database"};
        if (Tag == 12) items.push_back("Give file a false extension and reference by database");
    }
    return items;
}

// Every control is made here, and each kind's row comes from kRows through one loop, so a new kind
// needs only a new row.
void TdlgFormats::BuildForm() {
    SetName("dlgFormats");
    SetCaption("Supported Formats");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(600);
    SetClientHeight(396);
    SetHelpContext(131);
    TDialogBuilder b(this);

    // The frame that holds the seven kinds' check boxes, to the left of the pages.
    TGroupBox* kinds = b.Group(this, "grpKinds", "Supported Types", 8, 8, 128, 258);
    pgcFormats = b.Add(new TPageControl(this), this, "pgcFormats", 144, 8, 448, 258);
    tabExtensions = b.Page(pgcFormats, "tabExtensions", "File Extensions");
    TabClick = b.Page(pgcFormats, "TabClick", "Single-Click");
    TabDblClick = b.Page(pgcFormats, "TabDblClick", "Double-Click");
    TabEditor = b.Page(pgcFormats, "TabEditor", "  Editor  ");
    TabDB = b.Page(pgcFormats, "TabDB", "Database");
    TabAssociations = b.Page(pgcFormats, "TabAssociations", "Associations");
    pgcFormats->SetActivePage(tabExtensions);

    // Every action and storage combo sits at the same place in its row. The drop-down-list style
    // keeps the choice to the listed items.
    auto combo = [&](TWinControl* Parent, const char* Name, Integer Tag, Integer Top) {
        TComboBox* box = b.Add(new TComboBox(this), Parent, Name, 110, Top, 320, 21);
        box->SetStyle(csDropDownList);
        box->SetTag(Tag);
        for (const std::string& item : FormatComboItems(Tag)) box->GetItems()->Add(item);
        return box;
    };
    Integer top = kRowTop;
    for (const TKindRow& row : kRows) {
        // FKinds is indexed by the kind's ordinal, so KindControls returns the same controls that
        // the named members hold.
        TFormatKindControls& k = FKinds[row.Kind];
        // The chained assignment stores the one new control in both the FKinds entry and the
        // member.
        k.Support = this->*row.SupportBox = b.Add(new TCheckBox(this), kinds, row.Support, 10, top + 14, 112, 17);
        k.Support->SetCaption(row.Caption);
        // Each kind starts supported; LoadSettingsToForm is what shows the records.
        k.Support->SetChecked(true);
        k.Support->OnClick = [this](TObject* S) { chkSupportClick(S); };

        // The Associations page is left out here; only kinds that have a button get a caption
        // there.
        for (TTabSheet* page : {tabExtensions, TabClick, TabDblClick, TabEditor, TabDB})
            b.Label(page, "", std::string(row.Caption) + ":", 8, top + 4);
        if (row.Extensions) {
            k.Extensions = this->*row.ExtensionsEdit = b.Edit(tabExtensions, row.Extensions, "", 110, top, 236);
            k.Select = this->*row.SelectButton = b.Button(tabExtensions, row.Select, "Select..", 352, top - 1, 80, 23);
            // One handler serves each "Select.." button. The custom kind's button goes to the add
            // dialog, and the rest go to the choose dialog, which finds its kind from the button's
            // name.
            k.Select->OnClick = [this](TObject* S) {
                if (S == btnExtcustom)
                    btnExtcustomClick(S);
                else
                    btnExtImagesClick(S);
            };
        } else {
            // The other kind has no masks of its own, so the page shows this text in place of an
            // edit.
            b.Label(tabExtensions, "", "All other formats", 110, top + 4);
        }
        k.SingleClick = this->*row.SingleClickBox = combo(TabClick, row.SingleClick, row.SingleClickTag, top);
        k.DoubleClick = this->*row.DoubleClickBox = combo(TabDblClick, row.DoubleClick, row.DoubleClickTag, top);
        k.Editor = this->*row.EditorEdit = b.Edit(TabEditor, row.Editor, "", 110, top, 236);
        k.Browse = this->*row.BrowseButton = b.Button(TabEditor, row.Browse, "Browse..", 352, top - 1, 80, 23);
        k.Browse->OnClick = [this](TObject* S) { BtnEditor(S); };
        k.Database = this->*row.DatabaseBox = combo(TabDB, row.Database, row.DatabaseTag, top);
        if (row.Associations) {
            b.Label(TabAssociations, "", std::string(row.Caption) + ":", 8, top + 4);
            k.Associations = this->*row.AssociationsButton =
                b.Button(TabAssociations, row.Associations, "File Associations..", 110, top - 1, 140, 23);
            // The button itself is the Sender, so btnAssocImagesClick can find the kind from the
            // button's name through GetFormatInfo.
            k.Associations->OnClick = [this](TObject* S) { btnAssocImagesClick(S); };
        }
        // Moves to the next row: after the seventh row top is 222, the spot below the last row
        // that the false-extension controls take.
        top += kRowStep;
    }
    lblnewext = b.Label(TabDB, "lblnewext", "False Extension:", 8, top + 4);
    cmbnewext = b.Add(new TComboBox(this), TabDB, "cmbnewext", 110, top, 120, 21);
    cmbnewext->SetStyle(csDropDownList);
    // The false extensions are listed sorted, whatever order they are added in.
    cmbnewext->SetSorted(true);

    grpMultimedia = b.Group(this, "grpMultimedia", "Multimedia", 8, 274, 584, 72);
    b.Label(grpMultimedia, "", "Supported Multimedia Extensions:", 10, 20);
    // Read-only, holding "-" until the media formats are first asked for.
    edtMCIFormats = b.Edit(grpMultimedia, "edtMCIFormats", "-", 10, 38, 420);
    edtMCIFormats->SetReadOnly(true);
    btnBuildExtensions = b.Button(grpMultimedia, "btnBuildExtensions", "Expand Format Support", 438, 36, 136, 25);
    btnBuildExtensions->OnClick = [this](TObject* S) { btnBuildExtensionsClick(S); };

    btnDefault = b.Button(this, "btnDefault", "Set to Default..", 8, 358, 104, 28);
    btnDefault->OnClick = [this](TObject* S) { btnDefaultClick(S); };
    btnsave = b.Button(this, "btnsave", "Save to File..", 118, 358, 104, 28);
    btnsave->OnClick = [this](TObject* S) { btnsaveClick(S); };
    btnload = b.Button(this, "btnload", "Load from File..", 228, 358, 104, 28);
    btnload->OnClick = [this](TObject* S) { btnloadClick(S); };
    // The default button, so Enter runs BitBtn4Click; its modal result then ends the modal dialog
    // with mrOk.
    BitBtn4 = b.Add(new TBitBtn(this), this, "BitBtn4", 344, 358, 80, 28);
    BitBtn4->SetCaption("OK");
    BitBtn4->SetDefault(true);
    BitBtn4->SetModalResult(mrOk);
    BitBtn4->OnClick = [this](TObject* S) { BitBtn4Click(S); };
    BitBtn1 = b.Add(new TBitBtn(this), this, "BitBtn1", 428, 358, 80, 28);
    BitBtn1->SetCaption("Cancel");
    // The cancel button, so Escape ends the dialog with mrCancel without writing the controls
    // back.
    BitBtn1->SetCancel(true);
    BitBtn1->SetModalResult(mrCancel);
    BitBtn2 = b.Add(new TBitBtn(this), this, "BitBtn2", 512, 358, 80, 28);
    BitBtn2->SetCaption("Help");
    // Opens the same help context (131) that the form itself sets.
    BitBtn2->OnClick = [](TObject*) { Application->HelpContext(131); };

    // The editor chooser. It is owned by the form, so it goes when the form goes.
    DlgOpenExe = new TOpenDialog(this);
    DlgOpenExe->SetName("DlgOpenExe");
    DlgOpenExe->SetTitle("Select an Editor Application");
    // The programs first: the files the user may run, whatever their names.
    DlgOpenExe->SetFilter(std::string("Applications|") + ExecutableFilesMask + "|All Files|*.*");
}
