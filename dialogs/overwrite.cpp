/*
 * Builds the "Overwrite Confirmation" form and the logic behind its buttons, along with the
 * process-wide batch answers and the automatic rename name. Prepare stores the target, the
 * incoming name and a preset new name in hidden edits. FormShow reads those edits back to fill the
 * facts labels and, through the preview box, to load the previews. OK and All set the modal
 * result: mrYes to overwrite, mrOk to rename to NewTarget, mrNo from Skip and mrCancel from
 * Cancel. All also sets a flag in the shared FileOpStates, which the caller reads for later
 * clashes until the flags are reset.
 */
#include "dialogs/overwrite.h"

#include "catalogue/img_functions.h"
#include "catalogue/lm_types.h"
#include "dialogs/file_ops_window.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/file_utils.h"
#include "framework/formatting.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"
#include "imaging/formats/imago_io.h"
#include "imaging/img_view.h"
#include "platform/file_copy.h"

// A function-local static gives one set of answers for the whole process, created on the first
// call.
TFileOpStates& FileOpStates() {
    static TFileOpStates states;
    return states;
}

// Assigning a default-constructed struct clears all three flags, ReadOnlyAll included.
void ResetFileOpStates() {
    FileOpStates() = TFileOpStates{};
}

// Example with Path "/p/a.jpg": an empty Affix becomes "^Copy of ", so the name is "Copy of a".
// The affix "_1" gives "a_1". Unless NameOnly, Path's folder goes in front of the name and its
// extension behind it.
std::string DefaultRenameFileName(const std::string& Path, bool NameOnly, const std::string& Affix) {
    const std::string affix = Affix.empty() ? "^Copy of " : Affix;
    const std::string stem = ExtractNameNoExt(Path);
    const std::string name = affix[0] == '^' ? affix.substr(1) + stem : stem + affix;
    if (NameOnly) return name;
    return ExtractFilePath(Path) + name + ExtractFileExt(Path);
}

// Every control is built in code. Skip (mrNo) and Cancel (mrCancel) close the form by their modal
// result alone. OK and All use mrNone, so the form stays open until their click handlers set a
// result.
TdlgOverwrite::TdlgOverwrite(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] {
        SetName("dlgOverwrite");
        SetCaption("Overwrite Confirmation");
        SetBorderStyle(bsDialog);
        SetBorderIcons({});
        SetPosition(poScreenCenter);
        SetClientWidth(480);
        SetClientHeight(338);
        OnShow = [this](TObject* Sender) { FormShow(Sender); };

        auto label = [this](const char* Name, const char* Caption, Integer Left, Integer Top, Integer Width) {
            auto* l = new TLabel(this);
            l->SetName(Name);
            l->SetParent(this);
            l->SetAutoSize(false);
            l->SetBounds(Left, Top, Width, 16);
            l->SetCaption(Caption);
            return l;
        };
        // Each view gets its own TImagoIO attached to it, handed back through IO so that
        // LoadPreviews can load into it.
        auto view = [this](const char* Name, const char* IOName, Integer Top, TImagoIO*& IO) {
            auto* v = new TImagoView(this);
            v->SetName(Name);
            v->SetParent(this);
            v->SetBounds(336, Top, 136, 94);
            v->SetCenter(true);
            v->SetAutoFit(true);
            IO = new TImagoIO(this);
            IO->SetName(IOName);
            IO->SetAttachedImago(v);
            return v;
        };
        lblreplace = label("lblreplace", "Are you sure you want to replace the file:", 8, 8, 320);
        lblreplace->GetFont()->SetStyle({fsBold});
        lbltargetname = label("lbltargetname", "", 16, 28, 312);
        lbltargetsize = label("lbltargetsize", "", 16, 46, 312);
        lbltargetdate = label("lbltargetdate", "", 16, 62, 312);
        lbltargetdims = label("lbltargetdims", "", 16, 78, 312);
        imgtarget = view("imgtarget", "iotarget", 8, iotarget);
        lblwith = label("lblwith", "With the file:", 8, 112, 320);
        lblwith->GetFont()->SetStyle({fsBold});
        lblincomingname = label("lblincomingname", "", 16, 132, 312);
        lblincomingsize = label("lblincomingsize", "", 16, 150, 312);
        lblincomingdate = label("lblincomingdate", "", 16, 166, 312);
        lblincomingdims = label("lblincomingdims", "", 16, 182, 312);
        imgincoming = view("imgincoming", "ioincoming", 110, ioincoming);

        chkshowpreview = new TCheckBox(this);
        chkshowpreview->SetName("chkshowpreview");
        chkshowpreview->SetParent(this);
        chkshowpreview->SetCaption("Show preview of images");
        chkshowpreview->SetBounds(8, 214, 220, 17);
        chkshowpreview->OnClick = [this](TObject* Sender) { chkshowpreviewClick(Sender); };

        chkrename = new TCheckBox(this);
        chkrename->SetName("chkrename");
        chkrename->SetParent(this);
        chkrename->SetCaption("Rename the file to..");
        chkrename->SetBounds(8, 240, 220, 17);
        chkrename->OnClick = [this](TObject* Sender) { chkrenameClick(Sender); };

        edtnewname = new TEdit(this);
        edtnewname->SetName("edtnewname");
        edtnewname->SetParent(this);
        edtnewname->SetBounds(26, 262, 330, 21);
        edtnewname->SetHint("Enter a new name for the file");
        edtnewname->SetShowHint(true);
        edtnewname->OnEnter = [this](TObject* Sender) { edtnewnameEnter(Sender); };
        edtnewname->OnChange = [this](TObject* Sender) { edtnewnameChange(Sender); };

        lbldot = label("lbldot", ".", 360, 266, 8);

        edtnewext = new TEdit(this);
        edtnewext->SetName("edtnewext");
        edtnewext->SetParent(this);
        edtnewext->SetBounds(370, 262, 102, 21);
        edtnewext->SetHint("This is the extension for the new file name, you should not change this");
        edtnewext->SetShowHint(true);

        // These three hidden edits carry state from Prepare to FormShow, OK and UpdateAllButton:
        // the target, the incoming name and the preset automatic name.
        for (auto [edit, name] :
             {std::pair{&edtOverwrittenFileName, "edtOverwrittenFileName"},
              std::pair{&edtCopiedfilename, "edtCopiedfilename"}, std::pair{&edtdefaultname, "edtdefaultname"}}) {
            *edit = new TEdit(this);
            (*edit)->SetName(name);
            (*edit)->SetParent(this);
            (*edit)->SetVisible(false);
        }

        auto button = [this](const char* Name, const char* Caption, const char* Hint, Integer Left,
                             TModalResult Result) {
            auto* b = new TButton(this);
            b->SetName(Name);
            b->SetParent(this);
            b->SetCaption(Caption);
            b->SetHint(Hint);
            b->SetShowHint(true);
            b->SetModalResult(Result);
            b->SetBounds(Left, 300, 86, 28);
            return b;
        };
        OKbtn = button("OKbtn", "OK", "Overwrite the file", 110, mrNone);
        OKbtn->SetDefault(true);
        OKbtn->OnClick = [this](TObject* Sender) { OKbtnClick(Sender); };
        btnSkip = button("btnSkip", "&Skip", "Do not move/copy this file but continue processing other selected files",
                         202, mrNo);
        btnall = button("btnall", "&All", "Overwrite all files", 294, mrNone);
        btnall->OnClick = [this](TObject* Sender) { btnallClick(Sender); };
        btnCancel = button("btnCancel", "Cancel", "Cancel the move/copy of the selected files", 386, mrCancel);
        btnCancel->SetCancel(true);
    });
}

// Must run before ShowModal, because FormShow and the button handlers read everything from the
// edits filled here.
void TdlgOverwrite::Prepare(const std::string& Target, const std::string& Incoming, const std::string& Affix) {
    edtOverwrittenFileName->SetText(Target);
    edtCopiedfilename->SetText(Incoming);
    const std::string preset = DefaultRenameFileName(Target, true, Affix);
    edtdefaultname->SetText(preset);
    edtnewname->SetText(preset);
    // The file written is of the kind its target's name says (a save or a conversion writes what
    // that name asks, whatever the incoming file is): a new name keeps that extension.
    edtnewext->SetText(ExtractExtNoDot(Target));
    chkrename->SetChecked(false);
    UpdateAllButton();
}

// Example: target in folder /p/, new name "b" and extension "png" give the folder followed by
// "b.png". With an empty extension the result ends in "b", with no dot.
std::string TdlgOverwrite::NewTarget() {
    const std::string ext = edtnewext->GetText();
    return ExtractFilePath(edtOverwrittenFileName->GetText()) + edtnewname->GetText() + (ext.empty() ? "" : "." + ext);
}

// The name label shows the path shortened to fit the label's width.
void TdlgOverwrite::ShowFacts(const std::string& FileName, TLabel* Name, TLabel* Size, TLabel* Date, TLabel* Dims) {
    Name->SetCaption(CompactPathToWindow(Name, FileName));
    // A file that exists only as a name (a save from memory) has no facts.
    if (FileName.empty() || FileName[0] != '/' || !FileExists(FileName)) {
        Size->SetCaption("");
        Date->SetCaption("");
        Dims->SetCaption("");
        return;
    }
    Size->SetCaption("Size: " + FileSizeToStr(GetFileSizeByName(FileName), 2));
    Date->SetCaption("Date: " + DateTimeToStr(GetFileDateTime(FileName)));
    // The main window may supply no dimension function, in which case the label reads "Dimensions:
    // " with nothing after it.
    const auto& dimensions = FileOpsWindow().ImageDimensions;
    Dims->SetCaption("Dimensions: " + (dimensions ? dimensions(FileName) : std::string()));
}

void TdlgOverwrite::FormShow(TObject* Sender) {
    ShowFacts(edtOverwrittenFileName->GetText(), lbltargetname, lbltargetsize, lbltargetdate, lbltargetdims);
    ShowFacts(edtCopiedfilename->GetText(), lblincomingname, lblincomingsize, lblincomingdate, lblincomingdims);
    // Rename starts unchecked on every showing, so an earlier rename choice never carries over.
    chkrename->SetChecked(false);
    const auto& preview = FileOpsWindow().ShowPreview;
    // Setting the box fires its click, which loads the previews when it is checked.
    chkshowpreview->SetChecked(preview ? preview() : true);
    UpdateAllButton();
}

// The image helper is created on the first preview and is owned by the form, so it is freed with
// it.
void TdlgOverwrite::LoadPreviews() {
    if (!FImgFunc) {
        FImgFunc = new TImgFunctions(this);
        FImgFunc->SetName("ImgFunc");
    }
    for (auto [file, io] : {std::pair{edtOverwrittenFileName->GetText(), iotarget},
                            std::pair{edtCopiedfilename->GetText(), ioincoming}}) {
        // A bare name for a file made in memory has no file to preview, so it is skipped.
        if (file.empty() || file[0] != '/' || !FileExists(file)) continue;
        try {
            FImgFunc->LoadIOFromFile(io, file, true);
        } catch (...) {
            // A picture that cannot be read leaves its view empty.
        }
    }
}

void TdlgOverwrite::chkshowpreviewClick(TObject* Sender) {
    const bool show = chkshowpreview->GetChecked();
    // The choice is handed back to the main window, when it offers a setter, so that the next
    // dialog starts with the same setting.
    if (FileOpsWindow().SetShowPreview) FileOpsWindow().SetShowPreview(show);
    if (show) LoadPreviews();
}

// All is disabled only when rename is checked and the name differs from the preset one. All's
// rename answer is the automatic name for every clash, so a hand-edited name cannot be offered as
// the All answer.
void TdlgOverwrite::UpdateAllButton() {
    btnall->SetEnabled(!(chkrename->GetChecked() && edtnewname->GetText() != edtdefaultname->GetText()));
}

void TdlgOverwrite::chkrenameClick(TObject* Sender) {
    UpdateAllButton();
}

// Typing into the new name implies a rename, so entering the edit checks the box.
void TdlgOverwrite::edtnewnameEnter(TObject* Sender) {
    chkrename->SetChecked(true);
}

void TdlgOverwrite::edtnewnameChange(TObject* Sender) {
    UpdateAllButton();
}

// With rename unchecked, OK means overwrite. Otherwise the checks run in order: empty name, "/",
// unchanged name, extension change, then a taken name. Each failed check returns without a result,
// so the form stays open.
void TdlgOverwrite::OKbtnClick(TObject* Sender) {
    if (!chkrename->GetChecked()) {
        SetModalResult(mrYes);
        return;
    }
    const std::string name = edtnewname->GetText(), ext = edtnewext->GetText();
    const std::string target = edtOverwrittenFileName->GetText();
    const std::string newTarget = NewTarget();
    if (name.empty()) {
        MessageDlg("Please enter a new file name into the space provided", mtWarning, {mbOK}, 0);
        return;
    }
    // A "/" would put the file into another folder.
    if (name.find('/') != std::string::npos || ext.find('/') != std::string::npos) {
        MessageDlg("A file name cannot contain \"/\".  Please enter a new name.", mtWarning, {mbOK}, 0);
        return;
    }
    // Renaming to the same file is the same as overwriting it, so this is answered mrYes and not
    // mrOk.
    if (newTarget == target || SameFile(newTarget, target)) {
        SetModalResult(mrYes);
        return;
    }
    // A new extension asks for confirmation first. Answering No leaves the form open so the user
    // can edit the name.
    if (!SameText(ext, ExtractExtNoDot(target)) &&
        MessageDlg("Are you sure you want to change the file extension.  This may make it unusable by Lumora and other "
                   "programs",
                   mtConfirmation, {mbYes, mbNo}, 0) == mrNo)
        return;
    // A name held by a file or folder is refused here, because the caller writes a renamed answer
    // as a new file.
    if (FileExists(newTarget) || DirectoryExists(newTarget)) {
        MessageDlg("A file already exists by the name, " + ExtractFileName(newTarget) + ".  Please enter a new name.",
                   mtWarning, {mbOK}, 0);
        return;
    }
    SetModalResult(mrOk);
}

// With rename checked, All first runs OK's checks. AutoRename is set only if they ended in mrOk.
// An unchanged name that ended in mrYes overwrites this one file and sets no flag.
void TdlgOverwrite::btnallClick(TObject* Sender) {
    if (chkrename->GetChecked()) {
        // Its name then is the preset one: this file gets the automatic name too, once the name
        // passes the checks of OK.
        OKbtnClick(Sender);
        if (GetModalResult() == mrOk) FileOpStates().AutoRename = true;
    } else {
        // Without rename, All overwrites this file and every later clash until the states are
        // reset.
        FileOpStates().OverwriteAll = true;
        SetModalResult(mrYes);
    }
}
