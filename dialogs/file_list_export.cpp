/*
 * Builds and runs the Print/Export File List dialog. The constructor fills lbxFields from the main
 * window's grid columns and keeps FFields in step, entry for entry; the move buttons reorder both,
 * together with their checks. btnOKClick checks the choices and picks the output kind from the
 * file name's extension. MakeLines then turns the prepared file list into plain, CSV or HTML lines
 * under a cancellable progress. The lines are written atomically to the file or printed through
 * the hidden rtxFile; main-window answers that are not installed give empty results.
 */
#include "dialogs/file_list_export.h"

#include <cerrno>

#include "dialogs/export_markup.h"
#include "dialogs/file_ops_window.h"
#include "dialogs/open_directory.h"
#include "dialogs/print_dialog.h"
#include "framework/atomic_file.h"
#include "framework/dialog_service.h"
#include "framework/dialogs.h"
#include "framework/edit_controls.h"
#include "framework/file_utils.h"
#include "framework/list_controls.h"
#include "framework/rich_edit.h"
#include "framework/std_controls.h"
#include "framework/string_list.h"
#include "framework/sysutils.h"
#include "imaging/dialogs/dialog_building.h"

namespace {

// Used both for the form's help context and for the Help button.
constexpr Integer kFileListExportHelpContext = 137;

// The progress form is closed however the run ends.
struct TListProgressCloser {
    // Runs when the run's scope ends, whether MakeLines finished, was cancelled or threw;
    // exceptions are swallowed because a destructor must not throw.
    ~TListProgressCloser() {
        try {
            if (FileOpsWindow().CancellableProgress) FileOpsWindow().CancellableProgress(false, 0, 0, "", "");
        } catch (...) {}
    }
};

}  // namespace

TdlgFileList::TdlgFileList(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] {
        SetName("dlgFileList");
        SetCaption("Print/Export File List");
        SetBorderStyle(bsDialog);
        SetBorderIcons({biSystemMenu});
        SetPosition(poScreenCenter);
        SetHelpContext(kFileListExportHelpContext);
        SetClientWidth(460);
        SetClientHeight(420);
        TDialogBuilder b(this);
        // Each pair of choices on a borderless panel of its own.
        auto group = [&](const char* Name, Integer Top) {
            auto* p = b.Add(new TPanel(this), this, Name, 10, Top, 440, 44);
            p->SetBevelOuter(bvNone);
            p->SetCaption("");
            return p;
        };
        auto radio = [&](TWinControl* Parent, const char* Name, const char* Caption, Integer Top) {
            auto* r = b.Add(new TRadioButton(this), Parent, Name, 0, Top, 430, 20);
            r->SetCaption(Caption);
            return r;
        };
        b.Label(this, "", "This function allows you to create a text list of the files in the current mode", 10, 8);
        TPanel* scope = group("pnlScope", 30);
        rdball = radio(scope, "rdball", "Export information on ALL files in this mode", 0);
        rdbselected = radio(scope, "rdbselected", "Export information on SELECTED files ", 22);
        // All files is the default; FormShow forces it again when nothing is selected.
        rdball->SetChecked(true);
        b.Label(this, "", "Please select the fields that should be shown:", 10, 82);
        lbxFields = b.Add(new TCheckListBox(this), this, "lbxFields", 10, 100, 300, 160);
        lbxFields->OnClick = [this](TObject* Sender) { lbxFieldsClick(Sender); };
        bkmkup = b.Button(this, "bkmkup", "Move Field Up", 320, 100, 130, 26);
        bkmkdown = b.Button(this, "bkmkdown", "Move Field Down", 320, 132, 130, 26);
        // Both move buttons share one handler, which tells the direction by Sender.
        for (TButton* button : {bkmkup, bkmkdown}) button->OnClick = [this](TObject* Sender) { bkmkupClick(Sender); };
        chkHeaderRow = b.Add(new TCheckBox(this), this, "chkHeaderRow", 10, 266, 400, 20);
        chkHeaderRow->SetCaption("Include header row with field titles");
        chkHeaderRow->SetChecked(true);
        b.Label(this, "", "How do you want to export your text list?", 10, 292);
        TPanel* output = group("pnlOutput", 310);
        rdbPrintList = radio(output, "rdbPrintList", "Export the File List to a Printer", 0);
        rdbSaveList = radio(output, "rdbSaveList", "Save the File List to the following file", 22);
        for (TRadioButton* r : {rdbPrintList, rdbSaveList})
            r->OnClick = [this](TObject* Sender) { rdbPrintListClick(Sender); };
        edtlist = b.Edit(this, "edtlist", "", 30, 354, 320);
        btnImpBrowse = b.Button(this, "btnImpBrowse", "Browse..", 360, 352, 80, 25);
        btnImpBrowse->OnClick = [this](TObject* Sender) { btnImpBrowseClick(Sender); };
        rdbPrintList->SetChecked(true);
        // A hidden plain-text rich edit is the printing surface; the lines are loaded into it only
        // after the print dialog is accepted.
        rtxFile = b.Add(new TRichEdit(this), this, "rtxFile", 0, 0, 10, 10);
        rtxFile->SetPlainText(true);
        rtxFile->SetVisible(false);
        btnHelp = b.Add(new TBitBtn(this), this, "btnHelp", 10, 388, 80, 26);
        btnHelp->SetKind(bkHelp);
        btnHelp->OnClick = [this](TObject* Sender) { HelpClick(Sender); };
        btnCancel = b.Add(new TBitBtn(this), this, "btnCancel", 280, 388, 80, 26);
        btnCancel->SetKind(bkCancel);
        btnOK = b.Add(new TBitBtn(this), this, "btnOK", 370, 388, 80, 26);
        btnOK->SetKind(bkOK);
        // mrNone keeps the dialog open when btnOKClick returns early on a warning; btnOKClick sets
        // the modal result itself when it finishes.
        btnOK->SetModalResult(mrNone);
        btnOK->OnClick = [this](TObject* Sender) { btnOKClick(Sender); };

        // The grid's columns at the dialog's creation, but its icons and inner numbers.
        const auto& columns = ExportWindow().GridColumns;
        // Without GridColumns installed the list stays empty, and OK always warns that no field is
        // selected.
        for (const TGridColumnInfo& column : columns ? columns() : std::vector<TGridColumnInfo>{}) {
            // Names are compared in upper case, so e.g. "FileGridFileID" contains "FILEID" and is
            // left out.
            const std::string name = UpperCase(column.Name);
            if (name.find("ICON") != std::string::npos || name.find("FILEID") != std::string::npos ||
                name.find("PATHID") != std::string::npos)
                continue;
            // FFields and the list's items stay parallel (entry i of one is entry i of the other),
            // which MakeLines and the move buttons depend on.
            FFields.push_back(column);
            lbxFields->GetItems()->Add(column.Caption);
            lbxFields->SetChecked(lbxFields->GetItems()->GetCount() - 1, true);
        }
        // Run once here to set the enabled states of the edit, Browse and the move buttons before
        // the first showing.
        rdbPrintListClick(nullptr);
        lbxFieldsClick(nullptr);
    });
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
}

TdlgFileList::TListKind TdlgFileList::KindOfName(const std::string& FileName) {
    // The extension is taken from the name part alone, so a dot in a folder name does not count;
    // e.g. "lists/out.HTM" gives lkHtml, while "list" or "list.txt" gives lkPlain.
    const std::string ext = UpperCase(ExtractFileExt(ExtractFileName(FileName)));
    if (ext == ".HTML" || ext == ".HTM") return lkHtml;
    return ext == ".CSV" ? lkCsv : lkPlain;
}

void TdlgFileList::FormShow(TObject* Sender) {
    // Without AnySelected installed, the selected choice is disabled and all files are used.
    const bool selected = ExportWindow().AnySelected && ExportWindow().AnySelected();
    rdbselected->SetEnabled(selected);
    if (!selected) rdball->SetChecked(true);
    // A name kept from an earlier showing stays; only an empty edit gets the current folder plus
    // "FileList.csv", or just "FileList.csv" without a current folder.
    if (edtlist->GetText().empty())
        edtlist->SetText((ExportWindow().CurrentFolder ? ExportWindow().CurrentFolder() : std::string()) +
                         "FileList.csv");
    // Refreshes the enabled states, as the choices may have changed since the last showing.
    rdbPrintListClick(nullptr);
    lbxFieldsClick(nullptr);
}

void TdlgFileList::lbxFieldsClick(TObject* Sender) {
    const Integer index = lbxFields->GetItemIndex(), count = lbxFields->GetItems()->GetCount();
    // No chosen entry (index -1) disables both; the first entry cannot move up and the last cannot
    // move down, e.g. with 3 entries index 2 enables only up.
    bkmkup->SetEnabled(index > 0 && index < count);
    bkmkdown->SetEnabled(index >= 0 && index < count - 1);
}

void TdlgFileList::bkmkupClick(TObject* Sender) {
    const Integer index = lbxFields->GetItemIndex(), count = lbxFields->GetItems()->GetCount();
    // Nothing to do without a chosen entry or with fewer than two entries.
    if (index < 0 || count < 2) return;
    Integer target = index + (Sender == bkmkdown ? 1 : -1);
    // The target wraps round: up from 0 goes to count - 1, and down from the last entry goes to 0.
    if (target < 0) target = count - 1;
    if (target >= count) target = 0;
    // The checks are copied out, moved like the entry and written back after Items->Move, so each
    // check stays with its field; e.g. A, B, C with B chosen and Down gives A, C, B with B's check
    // at index 2.
    std::vector<bool> checks;
    for (Integer i = 0; i < count; ++i) checks.push_back(lbxFields->GetChecked(i));
    const bool moved = checks[size_t(index)];
    checks.erase(checks.begin() + index);
    checks.insert(checks.begin() + target, moved);
    // FFields is moved the same way, keeping it parallel to the list.
    const TGridColumnInfo field = FFields[size_t(index)];
    FFields.erase(FFields.begin() + index);
    FFields.insert(FFields.begin() + target, field);
    lbxFields->GetItems()->Move(index, target);
    for (Integer i = 0; i < count; ++i) lbxFields->SetChecked(i, checks[size_t(i)]);
    // The moved entry stays chosen, so repeated clicks keep moving it, and the buttons are set
    // again for its new place.
    lbxFields->SetItemIndex(target);
    lbxFieldsClick(nullptr);
}

void TdlgFileList::rdbPrintListClick(TObject* Sender) {
    edtlist->SetEnabled(rdbSaveList->GetChecked());
    btnImpBrowse->SetEnabled(rdbSaveList->GetChecked());
}

void TdlgFileList::btnImpBrowseClick(TObject* Sender) {
    TSaveDialog dialog(nullptr);
    dialog.SetTitle("Select file to save entries to");
    dialog.SetFilter(
        "Text file (*.txt)|*.txt|Comma-separated Text file (*.csv)|*.csv|HTML File (*.htm)|*.htm|"
        "HTML File (*.html)|*.html");
    dialog.SetDefaultExt("*.csv");
    dialog.SetFileName(edtlist->GetText());
    if (dialog.Execute()) edtlist->SetText(dialog.GetFileName());
}

void TdlgFileList::HelpClick(TObject* Sender) {
    Application->HelpContext(kFileListExportHelpContext);
}

bool TdlgFileList::MakeLines(TListKind Kind, bool Selected, std::vector<std::string>& Lines) {
    TExportWindow& w = ExportWindow();
    // Pointers into FFields for the checked entries, in the list's order; FFields does not change
    // while they are in use.
    std::vector<const TGridColumnInfo*> checked;
    for (Integer i = 0; i < Integer(FFields.size()); ++i)
        if (lbxFields->GetChecked(i)) checked.push_back(&FFields[size_t(i)]);
    auto row = [&](const std::vector<std::string>& Values) {
        // An HTML row may take several lines; CSV quotes its values, while plain text joins them
        // with commas.
        if (Kind == lkHtml) {
            for (std::string& line : FileListHtmlRow(Values)) Lines.push_back(std::move(line));
        } else {
            Lines.push_back(Kind == lkCsv ? CsvLine(Values) : PlainCommaLine(Values));
        }
    };
    // PrepareList must run before ListValue reads entries by index; without it there are no rows,
    // only the header row and, for HTML, the page frame.
    const Integer n = w.PrepareList ? w.PrepareList(Selected) : 0;
    // The HTML header starts Lines afresh (assignment) and is given the mode and selection
    // description.
    if (Kind == lkHtml)
        Lines = FileListHtmlHeader(w.ModeSelectionDescription ? w.ModeSelectionDescription(Selected) : std::string());
    // The header row uses each checked field's caption.
    if (chkHeaderRow->GetChecked()) {
        std::vector<std::string> captions;
        for (const TGridColumnInfo* field : checked) captions.push_back(field->Caption);
        row(captions);
    }
    const auto& progress = FileOpsWindow().CancellableProgress;
    for (Integer k = 0; k < n; ++k) {
        // Each row first updates the progress; a cancel returns false at once, leaving Lines
        // without the remaining rows and without the HTML footer.
        if (progress && !progress(true, k + 1, n, "Creating File List", "Processing line " + std::to_string(k)))
            return false;
        std::vector<std::string> values;
        // Values are the grid's text of each checked column for entry k; without ListValue the
        // cells are empty.
        for (const TGridColumnInfo* field : checked)
            values.push_back(w.ListValue ? w.ListValue(k, field->Name) : std::string());
        row(values);
    }
    if (Kind == lkHtml)
        for (std::string& line : FileListHtmlFooter()) Lines.push_back(std::move(line));
    return true;
}

void TdlgFileList::btnOKClick(TObject* Sender) {
    try {
        bool any = false;
        for (Integer i = 0; i < lbxFields->GetItems()->GetCount(); ++i) any = any || lbxFields->GetChecked(i);
        // No checked field warns and keeps the dialog open, since btnOK has mrNone.
        if (!any) {
            MessageDlg("You have not selected any fields to export!", mtWarning, {mbOK}, 0);
            return;
        }
        const bool save = rdbSaveList->GetChecked();
        std::string name;
        if (save) {
            // A blank or all-space name warns and leaves the dialog open.
            if (Trim(edtlist->GetText()).empty()) {
                MessageDlg("You have not specified a file name!", mtWarning, {mbOK}, 0);
                return;
            }
            // CheckSaveName, given ".txt", answers the name to write; without dlgOpenDirectory the
            // typed name is used as it stands.
            name = dlgOpenDirectory ? dlgOpenDirectory->CheckSaveName(edtlist->GetText(), ".txt", true)
                                    : edtlist->GetText();
            // An answer of "1" clears the edit and, like an empty answer, ends the click without
            // writing.
            edtlist->SetText(name == "1" ? std::string() : name);
            if (name.empty() || name == "1") return;
        }
        // Printing always uses plain lines; saving follows the name's extension.
        const TListKind kind = save ? KindOfName(name) : lkPlain;
        const bool selected = rdbselected->GetChecked();
        // Clears answers given for all before the run.
        ResetAllStates();
        std::vector<std::string> lines;
        {
            // The cursor and the progress closer live only while the lines are made, so the
            // progress is gone and the cursor restored before writing or printing.
            TScreenCursor cursor(crHourGlass);
            TListProgressCloser closer;
            if (!MakeLines(kind, selected, lines)) {
                // A cancelled run closes the dialog with mrCancel and writes nothing.
                SetModalResult(mrCancel);
                return;
            }
        }
        rtxFile->GetLines()->Clear();
        if (save) {
            // The lines are joined with CR LF and written atomically; a failure shows the save
            // error with errno as its cause, when that answer is installed.
            if (!WriteFileAtomically(name, JoinCrLf(lines)) && FileOpsWindow().ShowSaveFileError)
                FileOpsWindow().ShowSaveFileError(name, {mbOK}, errno);
        } else {
            const auto& describe = ExportWindow().ModeSelectionDescription;
            const std::string title = describe ? describe(selected) : std::string();
            // The print job's title comes from the mode and selection description.
            Printer()->SetTitle(TextJobTitle(title));
            TPrintDialog dialog(nullptr);
            // Only an accepted print dialog loads the lines into rtxFile and prints them with the
            // chosen number of copies.
            if (dialog.Execute()) {
                for (const std::string& line : lines) rtxFile->GetLines()->Add(line);
                if (!PrintTextFile(rtxFile, "", dialog.GetCopies(), title))
                    MessageDlg("An error was encountered printing the file list!", mtWarning, {mbOK}, 0);
                TellPdfPrintouts();
            }
        }
    } catch (...) {}
    // Reached after saving, after printing, after a declined print dialog or after any exception,
    // and each of these closes the dialog with mrOk.
    SetModalResult(mrOk);
}
