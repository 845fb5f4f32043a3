/*
 * Every common dialog builds a TDialogRequest from its own state and passes it through RunDialog
 * to the dialog service, along with a callback that opens the real dialog in the dialog backend.
 * File dialogs also hand the service a TFileDialogSession. The real dialog or a test script calls
 * that session as folders, types and selections change, and it writes them straight into the
 * TOpenDialog, checks the names on OK and raises the dialog's events. Once the service returns,
 * DoExecute either copies the accepted answer into the dialog or restores what it held before. The
 * font, colour and print dialogs raise OnShow and OnClose around RunDialog and read the answer's
 * Value as text.
 */
#include "framework/dialogs.h"

#include <algorithm>

#include "framework/dialog_backend.h"
#include "framework/file_utils.h"
#include "framework/graphics.h"
#include "framework/string_list.h"
#include "framework/sysutils.h"
#include "framework/window_backend.h"

// ---- TCommonDialog ---------------------------------------------------------------------------

TCommonDialog::TCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}

void TCommonDialog::DoShow() {
    if (OnShow) OnShow(this);
}

void TCommonDialog::DoClose() {
    if (OnClose) OnClose(this);
}

// Fills in who is asking, so a script can match the request. The modal state is entered only
// inside the callback, so it lasts only while the service actually runs the real dialog. The End
// guard's destructor calls ModalFinished even when Run throws.
bool TCommonDialog::RunDialog(TDialogRequest& Request, TDialogAnswer& Answer,
                              const std::function<bool(TDialogAnswer&)>& Run) {
    CancelModesForDialog();
    Request.Kind = dkCommon;
    Request.DialogClass = ClassName();
    Request.DialogName = GetName();
    Request.Subject = this;
    Request.HelpContext = FHelpContext;
    return DialogService()->ExecuteDialog(Request, Answer, [&](TDialogAnswer& a) {
        Application->ModalStarted();
        struct End {
            ~End() { Application->ModalFinished(); }
        } end;
        return Run(a);
    });
}

// ---- File dialogs ----------------------------------------------------------------------------

DWORD OpenOptionsToFlags(TOpenOptions Options) {
    // Indexed by the TOpenOption ordinal, with one entry per option. The last two options have no
    // flag and map to 0.
    static const DWORD flags[] = {0x1,    0x2,    0x4,     0x8,     0x10,    0x100,   0x200,
                                  0x400,  0x800,  0x1000,  0x2000,  0x4000,  0x8000,  0x10000,
                                  0x20000, 0x40000, 0x80000, 0x100000, 0,     0};
    DWORD f = 0;
    for (int i = 0; i <= int(ofEnableSizing); ++i)
        if (Options.Contains(TOpenOption(i))) f |= flags[i];
    return f;
}

// What the open dialog does as the user works in it (the real dialog or a test script).
class TFileDialogSession : public TDialogSession {
public:
    TFileDialogSession(TOpenDialog* Dialog, bool Save) : FDialog(Dialog), FSave(Save) {}

    // FSession is set before OnShow, so a handler can already use SetFileNameText and
    // GetFileNameText. The folder starts at InitialDir on every showing.
    void Shown() override {
        FDialog->FShowing = true;
        FDialog->FSession = this;
        FDialog->FFolder = FDialog->FInitialDir;
        FDialog->DoShow();
    }
    void FolderChanged(const std::string& Folder) override {
        FDialog->FFolder = Folder;
        FDialog->DoFolderChange();
    }
    void TypeChanged(Integer FilterIndex) override {
        FDialog->FFilterIndex = FilterIndex;
        FDialog->DoTypeChange();
    }
    // Stores the completed full name, so OnSelectionChange sees the same form of name that Execute
    // returns.
    void SelectionChanged(const std::string& FileName) override {
        FDialog->FFileName = FDialog->CompleteName(FileName);
        FDialog->DoSelectionChange();
    }
    // Names are completed before anything checks them. An empty list keeps the dialog open.
    // CheckFiles may ask questions through MessageBox. Files is filled for OnCanClose and emptied
    // again if the handler refuses, so a refused try leaves no list behind.
    bool CanClose(TDialogAnswer& Answer) override {
        for (std::string& f : Answer.Files) f = FDialog->CompleteName(f);
        if (Answer.Files.empty()) return false;
        Answer.Value = Answer.Files.front();
        if (!FDialog->CheckFiles(Answer.Files, FSave)) return false;
        // OnCanClose sees the names chosen.
        FDialog->FFileName = Answer.Value;
        FDialog->FFiles->Clear();
        for (const std::string& f : Answer.Files) FDialog->FFiles->Add(f);
        if (FDialog->DoCanClose()) return true;
        FDialog->FFiles->Clear();
        return false;
    }
    void Closed() override {
        FDialog->FShowing = false;
        FDialog->FSession = nullptr;
        FDialog->DoClose();
    }

private:
    TOpenDialog* FDialog;
    bool FSave;
};

TOpenDialog::TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFiles(new TStringList()) {}

TOpenDialog::~TOpenDialog() { delete FFiles; }

// Only one leading point is removed, so ".txt" is stored as "txt".
void TOpenDialog::SetDefaultExt(const std::string& Value) {
    FDefaultExt = !Value.empty() && Value.front() == '.' ? Value.substr(1) : Value;
}

// The early return avoids dropping and re-adding the notification for the same pane.
// FreeNotification lets Notification clear the pointer when the pane is destroyed.
void TOpenDialog::SetExtraPane(TWinControl* Value) {
    if (FExtraPane == Value) return;
    if (FExtraPane) FExtraPane->RemoveFreeNotification(this);
    FExtraPane = Value;
    if (FExtraPane) FExtraPane->FreeNotification(this);
}

void TOpenDialog::Notification(TComponent* AComponent, TOperation Operation) {
    TCommonDialog::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FExtraPane) FExtraPane = nullptr;
}

void TOpenDialog::SetFileNameText(const std::string& Text) {
    if (FSession && FSession->SetFileNameBox) FSession->SetFileNameBox(Text);
}

// When there is no session, no box reader, or the box is empty, the result falls back to
// FFileName. Otherwise the box text is completed like any returned name.
std::string TOpenDialog::GetFileNameText() const {
    const std::string text = FSession && FSession->GetFileNameBox ? FSession->GetFileNameBox() : std::string();
    return text.empty() ? FFileName : CompleteName(text);
}

bool TOpenDialog::DoCanClose() {
    bool can = true;
    if (OnCanClose) OnCanClose(this, can);
    return can;
}

void TOpenDialog::DoFolderChange() {
    if (OnFolderChange) OnFolderChange(this);
}

void TOpenDialog::DoSelectionChange() {
    if (OnSelectionChange) OnSelectionChange(this);
}

void TOpenDialog::DoTypeChange() {
    if (OnTypeChange) OnTypeChange(this);
}

// Only a leading '/' counts as a folder. The base folder is the shown folder while showing, else
// InitialDir, else the current folder. For example, "report" shown in "/home/a" with DefaultExt
// "txt" becomes "/home/a/report.txt". "a.b" gets no extension, and neither does a name that is an
// existing directory.
std::string TOpenDialog::CompleteName(const std::string& Name) const {
    if (Name.empty()) return Name;
    std::string full = Name;
    if (full.front() != '/') {
        std::string dir = FShowing && !FFolder.empty() ? FFolder : !FInitialDir.empty() ? FInitialDir : GetCurrentDir();
        full = IncludeTrailingPathDelimiter(dir) + full;
    }
    if (!FDefaultExt.empty() && ExtractFileExt(ExtractFileName(full)).empty() && !DirectoryExists(full))
        full += "." + FDefaultExt;
    return full;
}

// Names are checked in order, and the first one that fails keeps the dialog open. The path check
// runs under either must-exist option. The overwrite question applies only when saving, while the
// create question applies in both modes. Any reply other than IDYES counts as a refusal.
bool TOpenDialog::CheckFiles(const std::vector<std::string>& Names, bool Save) {
    std::string caption = !FTitle.empty() ? FTitle : Save ? "Save As" : "Open";
    for (const std::string& name : Names) {
        bool exists = FileExists(name);
        if ((FOptions.Contains(ofPathMustExist) || FOptions.Contains(ofFileMustExist)) &&
            !DirectoryExists(ExtractFileDir(name))) {
            MessageBox(nullptr, name + "\nPath does not exist.\nCheck the path and try again.", caption,
                       MB_OK | MB_ICONWARNING);
            return false;
        }
        if (FOptions.Contains(ofFileMustExist) && !exists) {
            MessageBox(nullptr, name + "\nFile not found.\nCheck the file name and try again.", caption,
                       MB_OK | MB_ICONWARNING);
            return false;
        }
        if (Save && exists && FOptions.Contains(ofOverwritePrompt) &&
            MessageBox(nullptr, name + " already exists.\nDo you want to replace it?", caption,
                       MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
            return false;
        if (!exists && FOptions.Contains(ofCreatePrompt) &&
            MessageBox(nullptr, name + "\nThis file does not exist.\nDo you want to create it?", caption,
                       MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
    }
    return true;
}

// The file name and filter index are saved because the session overwrites both while the dialog is
// open, and a cancel must put them back.
bool TOpenDialog::DoExecute(bool Save) {
    std::string fileName = FFileName;
    Integer filterIndex = FFilterIndex;
    TFileDialogSession session(this, Save);
    TDialogRequest r;
    r.Caption = !FTitle.empty() ? FTitle : Save ? "Save As" : "Open";
    r.Value = FFileName;
    r.Filter = FFilter;
    r.FilterIndex = FFilterIndex;
    r.InitialDir = FInitialDir;
    r.DefaultExt = FDefaultExt;
    r.Options = OpenOptionsToFlags(FOptions);
    r.Session = &session;
    TDialogAnswer a;
    bool ok = RunDialog(r, a, [&](TDialogAnswer& answer) {
        lumora_dialogs::TFileDialogSpec desc;
        desc.Save = Save;
        desc.MultiSelect = FOptions.Contains(ofAllowMultiSelect);
        desc.Title = r.Caption;
        desc.Filter = FFilter;
        desc.FilterIndex = FFilterIndex;
        desc.InitialDir = FInitialDir;
        desc.DefaultExt = FDefaultExt;
        desc.FileName = FFileName;
        desc.ExtraPane = FExtraPane;
        desc.Session = &session;
        return lumora_dialogs::RunFileDialog(desc, answer);
    });
    // Reset here whether or not the session's Closed ran.
    FShowing = false;
    FSession = nullptr;
    if (!ok) {
        // Nothing chosen: the dialog keeps what it had.
        FFileName = fileName;
        FFilterIndex = filterIndex;
        return false;
    }
    FFiles->Clear();
    for (const std::string& f : a.Files) FFiles->Add(f);
    FFileName = a.Value;
    // An answer FilterIndex of 0 means the type was not changed.
    if (a.FilterIndex > 0) FFilterIndex = a.FilterIndex;
    // Compares without the point and ignoring case. With DefaultExt "txt", "a.TXT" clears
    // ofExtensionDifferent and "a.csv" sets it. An empty DefaultExt always clears it.
    std::string ext = ExtractFileExt(FFileName);
    if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
    if (!FDefaultExt.empty() && !SameText(ext, FDefaultExt))
        FOptions.Include(ofExtensionDifferent);
    else
        FOptions.Exclude(ofExtensionDifferent);
    // Uses the folder of the first chosen file.
    if (!FOptions.Contains(ofNoChangeDir)) SetCurrentDir(ExtractFileDir(FFileName));
    return true;
}

bool TOpenDialog::Execute() { return DoExecute(false); }

bool TSaveDialog::Execute() { return DoExecute(true); }

// ---- Picture dialogs -------------------------------------------------------------------------

// The preview beside the file list: the picture fitted into the pane, its size below.
class TPicturePreview : public TCustomControl {
    LUMORA_CLASS(TPicturePreview, TCustomControl)
public:
    explicit TPicturePreview(TComponent* AOwner) : TCustomControl(AOwner), FPicture(new TPicture()) {
        SetBounds(0, 0, 170, 200);
        SetColor(clBtnFace);
    }
    ~TPicturePreview() override { delete FPicture; }
    TPicture* Picture() const { return FPicture; }
    const std::string& Text() const { return FText; }

    // Loads only an existing file whose extension has a registered graphic class. Load exceptions
    // are swallowed. Any failure or empty graphic leaves an empty picture and "(None)"; success
    // shows the size, such as "640 x 480".
    void Load(const std::string& FileName) {
        bool loaded = false;
        try {
            std::string ext = ExtractFileExt(FileName);
            if (!ext.empty()) ext.erase(0, 1);
            if (FileExists(FileName) && TPicture::FindGraphicClass(ext)) {
                FPicture->LoadFromFile(FileName);
                loaded = FPicture->GetGraphic() && !FPicture->GetGraphic()->GetEmpty();
            }
        } catch (Exception&) {
        }
        if (!loaded) FPicture->Assign(nullptr);
        FText =
            loaded ? std::to_string(FPicture->GetWidth()) + " x " + std::to_string(FPicture->GetHeight()) : "(None)";
        Invalidate();
    }
    void Clear() {
        FPicture->Assign(nullptr);
        FText = "(None)";
        Invalidate();
    }

protected:
    // The picture box keeps 4-pixel margins and leaves a strip for the text below it. The products
    // use Int64 so large pictures cannot overflow. For example, a 400 x 100 picture in a 160 x 150
    // box gives 400*150 > 100*160, so it is width-bound: 160 x 40, centred vertically. max(1, …)
    // keeps a very thin picture at least 1 pixel wide or high.
    void Paint() override {
        TCanvas* c = GetCanvas();
        TRect r = GetClientRect();
        c->GetBrush()->SetColor(clBtnFace);
        c->FillRect(r);
        Integer textH = c->TextHeight("Wg") + 4;
        TRect box{r.Left + 4, r.Top + 4, r.Right - 4, r.Bottom - textH - 4};
        Integer w = FPicture->GetWidth(), h = FPicture->GetHeight();
        if (w > 0 && h > 0 && box.Width() > 0 && box.Height() > 0) {
            // Shrunk to fit, keeping its shape; a smaller picture stays as it is, centred.
            Integer dw = w, dh = h;
            if (dw > box.Width() || dh > box.Height()) {
                if (Int64(w) * box.Height() > Int64(h) * box.Width()) {
                    dw = box.Width();
                    dh = Integer(std::max<Int64>(1, Int64(h) * box.Width() / w));
                } else {
                    dh = box.Height();
                    dw = Integer(std::max<Int64>(1, Int64(w) * box.Height() / h));
                }
            }
            Integer x = box.Left + (box.Width() - dw) / 2, y = box.Top + (box.Height() - dh) / 2;
            c->StretchDraw({x, y, x + dw, y + dh}, FPicture->GetGraphic());
        }
        c->GetBrush()->SetStyle(bsClear);
        c->TextOut(r.Left + (r.Width() - c->TextWidth(FText)) / 2, r.Bottom - textH + 2, FText);
        c->GetBrush()->SetStyle(bsSolid);
    }

private:
    TPicture* FPicture;
    std::string FText = "(None)";
};

// The preview is created with the dialog as its owner and set as the extra pane, so the file
// dialog shows it beside the list.
TOpenPictureDialog::TOpenPictureDialog(TComponent* AOwner) : TOpenDialog(AOwner) {
    SetFilter(GraphicFilter(TGraphic::StaticClass()));
    FPreview = new TPicturePreview(this);
    SetExtraPane(FPreview);
}

TOpenPictureDialog::~TOpenPictureDialog() = default;

TPicture* TOpenPictureDialog::GetPreviewPicture() const { return FPreview ? FPreview->Picture() : nullptr; }

std::string TOpenPictureDialog::GetPreviewText() const { return FPreview ? FPreview->Text() : std::string(); }

// The preview is loaded before the base call, so an OnSelectionChange handler already sees the new
// file's preview.
void TOpenPictureDialog::DoSelectionChange() {
    if (FPreview) FPreview->Load(GetFileName());
    TOpenDialog::DoSelectionChange();
}

// OnClose still sees the last preview; it is cleared only after the handler returns.
void TOpenPictureDialog::DoClose() {
    TOpenDialog::DoClose();
    if (FPreview) FPreview->Clear();
}

bool TSavePictureDialog::Execute() { return DoExecute(true); }

// ---- Fonts and colours -----------------------------------------------------------------------

TFontDialog::TFontDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFont(new TFont()) {}

TFontDialog::~TFontDialog() { delete FFont; }

void TFontDialog::SetFont(TFont* Value) { FFont->Assign(Value); }

// The backend edits FFont in place and the answer is not read. r.Value ("name,size") only
// describes the font to a script.
bool TFontDialog::Execute() {
    TDialogRequest r;
    r.Caption = "Font";
    r.Value = FFont->GetName() + "," + std::to_string(FFont->GetSize());
    TDialogAnswer a;
    DoShow();
    bool ok = RunDialog(r, a, [&](TDialogAnswer&) { return lumora_dialogs::RunFontDialog(FFont); });
    DoClose();
    return ok;
}

TColorDialog::TColorDialog(TComponent* AOwner) : TCommonDialog(AOwner), FCustomColors(new TStringList()) {}

TColorDialog::~TColorDialog() { delete FCustomColors; }

bool TColorDialog::Execute() {
    TDialogRequest r;
    r.Caption = "Color";
    r.Value = ColorToString(FColor);
    TDialogAnswer a;
    DoShow();
    // The backend works on a copy, so FColor stays unchanged when the dialog is cancelled.
    bool ok = RunDialog(r, a, [&](TDialogAnswer& answer) {
        TColor c = FColor;
        if (!lumora_dialogs::RunColorDialog(c, FCustomColors)) return false;
        answer.Value = ColorToString(c);
        return true;
    });
    DoClose();
    // An answer equal to the colour offered, or an empty one, leaves FColor as it is. Otherwise a
    // script's text such as "clRed" sets it.
    if (ok && !a.Value.empty() && a.Value != r.Value) FColor = StringToColor(a.Value);
    return ok;
}

// ---- Printing --------------------------------------------------------------------------------

bool TPrintDialog::Execute() {
    TDialogRequest r;
    r.Caption = "Print";
    r.Value = std::to_string(FCopies);
    TDialogAnswer a;
    DoShow();
    // The backend may change FCopies through this pointer. The answer then reports the new count
    // as text.
    bool ok = RunDialog(r, a, [&](TDialogAnswer& answer) {
        if (!lumora_dialogs::RunPrintDialog(this)) return false;
        answer.Value = std::to_string(FCopies);
        return true;
    });
    DoClose();
    // A Value that is not a number keeps the current copy count.
    if (ok && !a.Value.empty() && a.Value != r.Value) FCopies = StrToIntDef(a.Value, FCopies);
    return ok;
}

bool TPrinterSetupDialog::Execute() {
    TDialogRequest r;
    r.Caption = "Print Setup";
    TDialogAnswer a;
    DoShow();
    // Nothing comes back in the answer; only the accept result is returned.
    bool ok = RunDialog(r, a, [](TDialogAnswer&) { return lumora_dialogs::RunPrinterSetupDialog(); });
    DoClose();
    return ok;
}
