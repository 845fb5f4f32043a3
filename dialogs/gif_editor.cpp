/*
 * Builds a dialog that shows every frame of an animated GIF or an AVI in a multi-image view, and
 * lets the user edit, animate and save the frames of a GIF. LoadFile picks the mode from the
 * extension. AVI mode shows only a copy, save-frame, thumbnail and zoom panel; GIF mode shows the
 * full editing panel and the save row. ImagoMView1 holds the frames: ImagoMIO1 reads and writes
 * the whole file through it, while ImagoIO1 and ImagoProc1 serve the single-frame load, save and
 * clipboard actions. Before saving over the loaded file, UnkeptOverLoaded lists what would be
 * lost. "Save as" and the frame save encode into memory and write through WriteThroughProtocol,
 * whereas Save writes the loaded file directly.
 */
#include "dialogs/gif_editor.h"

#include <algorithm>

#include "catalogue/img_functions.h"
#include "catalogue/save_over.h"
#include "dialogs/file_ops_window.h"
#include "dialogs/image_dialogs_window.h"
#include "dialogs/open_directory.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/exceptions.h"
#include "framework/file_utils.h"
#include "framework/list_controls.h"
#include "framework/std_controls.h"
#include "framework/stream.h"
#include "framework/sysutils.h"
#include "imaging/controls/imago_mio.h"
#include "imaging/controls/imago_mview.h"
#include "imaging/dialogs/dialog_building.h"
#include "imaging/dialogs/img_file_dialogs.h"
#include "imaging/formats/imago_io.h"
#include "imaging/formats/save_keeps.h"
#include "imaging/img_proc.h"
#include "platform/file_copy.h"

namespace {

// The same context serves the form's own help context and the Help button.
constexpr Integer kGifEditorHelpContext = 112;
// The page set of the frame settings: the GIF pages.
constexpr Integer kGIFPages = 16;
// The starting cell size; once a file is loaded, cmbZoomChange replaces it with the first frame's
// size times the zoom factor.
constexpr Integer kCellSize = 140;
constexpr Integer kCaptionHeight = 15;
constexpr const char* kEditorName = "the frame editor";  // in the question before a save over its file

// Each filter is a list of description and pattern pairs separated by bars; the first load entry
// gathers every pattern.
const char* const kLoadFilter =
    "All supported images|*.jpg;*.jpeg;*.gif;*.tif;*.tiff;*.pcx;*.png;*.bmp;*.wmf;*.emf;*.ico;*.cur|"
    "JPEG Image (*.jpg;*.jpeg)|*.jpg;*.jpeg|CompuServe GIF (*.gif)|*.gif|TIFF Image (*.tif;*.tiff)|*.tif;*.tiff|"
    "PaintBrush PCX (*.pcx)|*.pcx|Portable Network Graphics (*.png)|*.png|Windows Bitmap (*.bmp)|*.bmp|"
    "Windows Metafile (*.wmf)|*.wmf|Enhanced Metafile (*.emf)|*.emf|Icon (*.ico)|*.ico|Cursor (*.cur)|*.cur";
const char* const kGIFFilter = "CompuServe GIF (*.gif)|*.gif";
const char* const kFrameFilter =
    "JPEG Image (*.jpg)|*.jpg|CompuServe GIF (*.gif)|*.gif|TIFF Image (*.tif)|*.tif|PaintBrush PCX (*.pcx)|*.pcx|"
    "Portable Network Graphics (*.png)|*.png|Windows Bitmap (*.bmp)|*.bmp|OS/2 Bitmap (*.bmp)|*.bmp";

}  // namespace

TdlgGIFEditor::TdlgGIFEditor(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] {
        SetName("dlgGIFEditor");
        SetCaption("Animated GIF Editor");
        SetBorderIcons({biSystemMenu, biMaximize});
        SetPosition(poScreenCenter);
        SetHelpContext(kGifEditorHelpContext);
        SetClientWidth(640);
        SetClientHeight(460);
        TDialogBuilder b(this);
        // The same Size is given for width and height, because the alignment uses only one of
        // them: the height for alBottom, the width for alRight.
        auto panel = [&](const char* Name, TAlign Align, Integer Size) {
            auto* p = b.Add(new TPanel(this), this, Name, 0, 0, Size, Size);
            p->SetAlign(Align);
            p->SetBevelOuter(bvNone);
            p->SetCaption("");
            return p;
        };
        auto button = [&](TWinControl* Parent, const char* Name, const char* Caption, Integer Top,
                          void (TdlgGIFEditor::*Click)(TObject*)) {
            auto* btn = b.Button(Parent, Name, Caption, 8, Top, 134, 25);
            // The click calls the given member through its pointer, so the GIF and AVI panels can
            // share handlers such as btnCopyFrameClick.
            btn->OnClick = [this, Click](TObject* Sender) { (this->*Click)(Sender); };
            return btn;
        };
        auto zoom = [&](TWinControl* Parent, const char* LabelName, const char* Name, Integer Top, TLabel*& Label) {
            // Item index n stands for zoom factor n + 1 in cmbZoomChange, so the order of these
            // entries must match their percentages.
            auto* list = b.List(Parent, Name, 56, Top, 86, {"100%", "200%", "300%", "400%", "500%"});
            Label = b.Caption(Parent, "Zoom:", 8, Top + 3, list);
            Label->SetName(LabelName);
            list->OnChange = [this](TObject* Sender) { cmbZoomChange(Sender); };
            return list;
        };
        auto kindButton = [&](TWinControl* Parent, const char* Name, TBitBtnKind Kind, Integer Left) {
            auto* btn = b.Add(new TBitBtn(this), Parent, Name, Left, 8, 90, 26);
            btn->SetKind(Kind);
            return btn;
        };

        // The GIF mode's buttons at the right, its saving buttons below.
        pnlGIFSave = panel("pnlGIFSave", alBottom, 42);
        btnhelp = kindButton(pnlGIFSave, "btnhelp", bkHelp, 8);
        btnhelp->OnClick = [this](TObject* Sender) { btnhelpClick(Sender); };
        btnsave = kindButton(pnlGIFSave, "btnsave", bkOK, 346);
        btnsave->SetCaption("Save");
        // The form closes only after a save that succeeded.
        btnsave->SetModalResult(mrNone);
        btnsave->OnClick = [this](TObject* Sender) { btnsaveClick(Sender); };
        btnsaveas = b.Button(pnlGIFSave, "btnsaveas", "Save as..", 444, 8, 90, 26);
        btnsaveas->OnClick = [this](TObject* Sender) { btnsaveasClick(Sender); };
        btncancel = kindButton(pnlGIFSave, "btncancel", bkCancel, 542);

        pnlGIF = panel("pnlGIF", alRight, 150);
        btnFrameProps = button(pnlGIF, "btnFrameProps", "Frame Settings", 8, &TdlgGIFEditor::btnFramePropsClick);
        btnInsertFrame = button(pnlGIF, "btnInsertFrame", "Insert Frame", 38, &TdlgGIFEditor::btnInsertFrameClick);
        btnAppendFrame = button(pnlGIF, "btnAppendFrame", "Append Frame", 68, &TdlgGIFEditor::btnAppendFrameClick);
        btnDeleteFrame = button(pnlGIF, "btnDeleteFrame", "Delete Frame", 98, &TdlgGIFEditor::btnDeleteFrameClick);
        btnCopyFrame = button(pnlGIF, "btnCopyFrame", "Copy Frame Image", 128, &TdlgGIFEditor::btnCopyFrameClick);
        btnPasteFrame = button(pnlGIF, "btnPasteFrame", "Paste to Frame", 158, &TdlgGIFEditor::btnPasteFrameClick);
        btnLoadFrame = button(pnlGIF, "btnLoadFrame", "Load Frame Image", 188, &TdlgGIFEditor::btnLoadFrameClick);
        btnSaveFrame = button(pnlGIF, "btnSaveFrame", "Save Frame Image", 218, &TdlgGIFEditor::btnSaveFrameClick);
        btnGIFFrameASThumb =
            button(pnlGIF, "btnGIFFrameASThumb", "Use Frame as Thumb", 248, &TdlgGIFEditor::btnFrameAsThumbClick);
        // GroupIndex together with AllowAllUp makes this a toggle: Down stays set after a click
        // and is lifted by the next one, and btnAnimateClick reads that state.
        btnAnimate = b.Add(new TSpeedButton(this), pnlGIF, "btnAnimate", 8, 282, 134, 25);
        btnAnimate->SetCaption("Animate!");
        btnAnimate->SetGroupIndex(1);
        btnAnimate->SetAllowAllUp(true);
        btnAnimate->OnClick = [this](TObject* Sender) { btnAnimateClick(Sender); };
        cmbZoom = zoom(pnlGIF, "lblZoom", "cmbZoom", 316, lblZoom);

        // The AVI mode's.
        pnlAVI = panel("pnlAVI", alRight, 150);
        btncopyframe_avi = button(pnlAVI, "btncopyframe_avi", "Copy Frame Image", 8, &TdlgGIFEditor::btnCopyFrameClick);
        btnsaveframe_avi =
            button(pnlAVI, "btnsaveframe_avi", "Save Frame Image", 40, &TdlgGIFEditor::btnSaveFrameClick);
        btnFrameAsThumb =
            button(pnlAVI, "btnFrameAsThumb", "Use Frame as Thumb", 72, &TdlgGIFEditor::btnFrameAsThumbClick);
        cmbzoom_avi = zoom(pnlAVI, "lblzoom_avi", "cmbzoom_avi", 108, lblzoom_avi);
        // Its Cancel kind gives the AVI viewer a way to close without any saving.
        btnclose_avi = kindButton(pnlAVI, "btnclose_avi", bkCancel, 8);
        btnclose_avi->SetTop(144);
        btnclose_avi->SetWidth(134);
        btnclose_avi->SetCaption("&Close");

        // The hidden edit holds the loaded file's name. Save, the overwrite checks, the thumbnail
        // store and the frame save all read it back as the current file.
        edtfilename = b.Edit(this, "edtfilename", "", 0, 0, 100);
        edtfilename->SetVisible(false);

        ImagoMView1 = b.Add(new TImagoMView(this), this, "ImagoMView1", 0, 0, 480, 400);
        ImagoMView1->SetAlign(alClient);
        ImagoMView1->SetBackground(clWindow);
        ImagoMView1->SetThumbWidth(kCellSize);
        ImagoMView1->SetThumbHeight(kCellSize);
        ImagoMView1->SetScrollBars(ssBoth);
        ImagoMView1->SetGridWidth(-1);
        ImagoMView1->OnImageDraw = [this](TObject* Sender, Integer idx, Integer Left, Integer Top, TCanvas* Canvas) {
            ImagoMView1ImageDraw(Sender, idx, Left, Top, Canvas);
        };
        ImagoMIO1 = new TImagoMIO(this);
        ImagoMIO1->SetName("ImagoMIO1");
        // The readers, writers and processor are all attached to the one view, so their loads,
        // saves and clipboard work act on its images.
        ImagoMIO1->SetAttachedMView(ImagoMView1);
        ImagoIO1 = new TImagoIO(this);
        ImagoIO1->SetName("ImagoIO1");
        ImagoIO1->SetAttachedImago(ImagoMView1);
        ImagoProc1 = new TImagoProc(this);
        ImagoProc1->SetName("ImagoProc1");
        ImagoProc1->SetAttachedImago(ImagoMView1);

        OpenImagoDialog1 = new TOpenImagoDialog(this);
        OpenImagoDialog1->SetName("OpenImagoDialog1");
        OpenImagoDialog1->SetFilter(kLoadFilter);
        OpenImagoDialog1->SetOptions({ofHideReadOnly, ofFileMustExist});
        SaveImagoDialog1 = new TSaveImagoDialog(this);
        SaveImagoDialog1->SetName("SaveImagoDialog1");
        SaveImagoDialog1->SetFilter(kGIFFilter);
        SaveImagoDialog1->SetDefaultExt("gif");
        // SaveImagoDialog1 saves the whole GIF through ImagoMIO1, while SaveImagoDialog2 saves
        // single frames through ImagoIO1.
        SaveImagoDialog1->SetAttachedImagoIO(ImagoMIO1);
        SaveImagoDialog2 = new TSaveImagoDialog(this);
        SaveImagoDialog2->SetName("SaveImagoDialog2");
        SaveImagoDialog2->SetFilter(kFrameFilter);
        SaveImagoDialog2->SetAttachedImagoIO(ImagoIO1);
    });
    // Starts in GIF mode; LoadFile switches modes per file.
    SetAVIMode(false);
}

// ---------------------------------------------------------------------------------------------
// Loading and the modes

void TdlgGIFEditor::SetAVIMode(bool Value) {
    // Exactly one side panel is visible at a time, and the save row belongs to GIF mode only, so
    // an AVI can be viewed but not saved as a whole.
    FAVIMode = Value;
    pnlAVI->SetVisible(Value);
    pnlGIF->SetVisible(!Value);
    pnlGIFSave->SetVisible(!Value);
    SetCaption(Value ? "AVI Frame Viewer" : "Animated GIF Editor");
}

TComboBox* TdlgGIFEditor::ZoomList() const {
    // Each mode has its own zoom list; this picks the one on the visible panel.
    return FAVIMode ? cmbzoom_avi : cmbZoom;
}

bool TdlgGIFEditor::LoadFile(const std::string& FileName) {
    // Stops any playback and re-enables the editing buttons before the view is cleared.
    StopAnimation();
    // The test ignores case, so "clip.avi" and "CLIP.AVI" both select AVI mode; any other
    // extension selects GIF mode.
    SetAVIMode(UpperCase(ExtractFileExt(FileName)) == ".AVI");
    ImagoMView1->Clear();
    edtfilename->SetText(FileName);
    bool ok = false;
    try {
        ImagoMIO1->LoadFromFile(FileName);
        // A load counts as good only when it was not aborted and gave at least one frame;
        // otherwise the view is cleared, so no partial load is shown.
        ok = !ImagoMIO1->GetAborting() && ImagoMView1->ImageCount() > 0;
    } catch (const Exception&) {
        ok = false;
    }
    if (!ok) ImagoMView1->Clear();
    // Every load resets the zoom to 100%, so the cells take the first frame's size.
    ZoomList()->SetItemIndex(0);
    cmbZoomChange(ZoomList());
    if (ImagoMView1->ImageCount() > 0) ImagoMView1->SetSelectedImage(0);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// The view

void TdlgGIFEditor::cmbZoomChange(TObject* Sender) {
    // Called both by the two lists and directly from LoadFile; any sender that is not a combo box
    // falls back to the visible list.
    auto* list = dynamic_cast<TComboBox*>(Sender);
    if (!list) list = ZoomList();
    const Integer item = list->GetItemIndex();
    if (ImagoMView1->ImageCount() == 0 || item < 0) return;
    // For example, the third entry (index 2) with a 64 x 48 first frame gives cells of 192 x 144.
    // Only frame 0's size is used.
    const Integer factor = item + 1;
    ImagoMView1->SetThumbWidth(ImagoMView1->GetImageWidth(0) * factor);
    ImagoMView1->SetThumbHeight(ImagoMView1->GetImageHeight(0) * factor);
}

void TdlgGIFEditor::ImagoMView1ImageDraw(TObject*, Integer idx, Integer Left, Integer Top, TCanvas* Canvas) {
    // No caption is drawn over the frames while they play.
    if (ImagoMView1->GetPlaying()) return;
    TFont* font = Canvas->GetFont();
    font->SetColor(clBlack);
    font->SetHeight(kCaptionHeight);
    Canvas->GetBrush()->SetStyle(bsClear);
    // The caption reads like "3: 64 x 48", with the index counted from 0, drawn at the cell's
    // top-left over a clear brush.
    Canvas->TextOut(Left, Top,
                    IntToStr(idx) + ": " + IntToStr(ImagoMView1->GetImageWidth(idx)) + " x " +
                        IntToStr(ImagoMView1->GetImageHeight(idx)));
}

// These are the GIF panel's buttons that animation disables; the AVI panel's buttons and both zoom
// lists stay enabled.
std::vector<TControl*> TdlgGIFEditor::EditingButtons() const {
    return {btnFrameProps, btnInsertFrame, btnAppendFrame, btnDeleteFrame,    btnCopyFrame,
            btnPasteFrame, btnLoadFrame,   btnSaveFrame,   btnGIFFrameASThumb};
}

void TdlgGIFEditor::StopAnimation() {
    // Does nothing unless the animation is running. Otherwise it lifts the button and runs its
    // click handler, so the view stops and the buttons come back just as after a user click.
    if (!btnAnimate->GetDown()) return;
    btnAnimate->SetDown(false);
    btnAnimateClick(btnAnimate);
}

void TdlgGIFEditor::btnAnimateClick(TObject*) {
    // The button's Down state alone decides whether the view plays.
    const bool playing = btnAnimate->GetDown();
    ImagoMView1->SetPlaying(playing);
    for (TControl* c : EditingButtons()) c->SetEnabled(!playing);
    ImagoMView1->Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Frames

void TdlgGIFEditor::NewFrameSize(Integer& Width, Integer& Height) {
    // New frames take the first frame's size. In an empty view they take the current cell size,
    // which is kCellSize until a zoom has been applied.
    if (ImagoMView1->ImageCount() > 0) {
        Width = ImagoMView1->GetImageWidth(0);
        Height = ImagoMView1->GetImageHeight(0);
    } else {
        Width = ImagoMView1->GetThumbWidth();
        Height = ImagoMView1->GetThumbHeight();
    }
}

void TdlgGIFEditor::PutFrame(Integer Index, TBitmap* Bitmap) {
    ImagoMView1->SetImage(Index, Bitmap);
    ImagoMView1->Update();
}

void TdlgGIFEditor::AddNewFrame(bool Append) {
    Integer w = 0, h = 0;
    NewFrameSize(w, h);
    TBitmap frame;
    frame.SetPixelFormat(pf24bit);
    frame.SetWidth(w);
    frame.SetHeight(h);
    Integer at = 0;
    if (Append) {
        at = ImagoMView1->AppendImage();
    } else {
        // Inserts at the selection, or at 0 when nothing is selected (-1).
        at = std::max<Integer>(ImagoMView1->GetSelectedImage(), 0);
        ImagoMView1->InsertImage(at);
    }
    PutFrame(at, &frame);
}

void TdlgGIFEditor::btnInsertFrameClick(TObject*) {
    AddNewFrame(false);
}

void TdlgGIFEditor::btnAppendFrameClick(TObject*) {
    AddNewFrame(true);
}

void TdlgGIFEditor::btnDeleteFrameClick(TObject*) {
    const Integer selected = ImagoMView1->GetSelectedImage();
    // Ignores a selection that is absent or out of range.
    if (selected < 0 || selected >= ImagoMView1->ImageCount()) return;
    ImagoMView1->DeleteImage(selected);
    ImagoMView1->Update();
}

void TdlgGIFEditor::btnFramePropsClick(TObject*) {
    const Integer selected = ImagoMView1->GetSelectedImage();
    // Opens the preview pages of the GIF page set for the selected frame only.
    if (selected >= 0) ImagoMIO1->ShowPreviews(selected, kGIFPages);
}

void TdlgGIFEditor::btnCopyFrameClick(TObject*) {
    // Clipboard work goes through ImagoProc1 on the view; the test only checks that some frame is
    // selected.
    if (ImagoMView1->GetSelectedImage() >= 0) ImagoProc1->CopyToClipboard();
}

void TdlgGIFEditor::btnPasteFrameClick(TObject*) {
    if (ImagoMView1->GetSelectedImage() < 0) return;
    ImagoProc1->PasteFromClipboard();
    ImagoMView1->Update();
}

void TdlgGIFEditor::btnLoadFrameClick(TObject*) {
    // Does nothing without a selected frame or when the dialog is cancelled; the file is read
    // through ImagoIO1, which is attached to the view.
    if (ImagoMView1->GetSelectedImage() < 0 || !OpenImagoDialog1->Execute()) return;
    const std::string name = OpenImagoDialog1->GetFileName();
    TScreenCursor cursor(crHourGlass);
    ImagoIO1->LoadFromFile(name);
    ImagoMView1->Update();
}

void TdlgGIFEditor::btnFrameAsThumbClick(TObject*) {
    const Integer selected = ImagoMView1->GetSelectedImage();
    // The thumbnail store is an optional callback; without it, or without a selected frame, the
    // button does nothing.
    const auto& store = ImageDialogsWindow().StorePermanentThumbnail;
    if (selected < 0 || !store) return;
    TBitmap copy;
    // The store gets a copy of the view's current bitmap, named after the loaded GIF or AVI.
    copy.Assign(ImagoMView1->GetBitmap());
    store(&copy, edtfilename->GetText());
}

void TdlgGIFEditor::btnhelpClick(TObject*) {
    Application->HelpContext(kGifEditorHelpContext);
}

// ---------------------------------------------------------------------------------------------
// Saving

void TdlgGIFEditor::ShowSaveError(const std::string& Name) {
    // Uses the host's error message when one is set, and a plain warning otherwise.
    const auto& show = FileOpsWindow().ShowSaveFileError;
    if (show)
        show(Name, {mbOK}, 0);
    else
        MessageDlg("An error was encountered saving the file, " + Name + "!", mtWarning, {mbOK}, 0);
}

// Lists what a save to Name would lose. It gives an empty list, and so no question, unless Name
// already exists and is the same file as the one loaded.
std::vector<std::string> TdlgGIFEditor::UnkeptOverLoaded(const std::string& Name, Integer Frame) {
    const std::string loaded = edtfilename->GetText();
    if (loaded.empty() || !FileExists(Name) || !SameFile(Name, loaded)) return {};
    // Frame -1 checks every frame as a whole-file save; a frame number checks that frame alone.
    const bool every = Frame < 0;
    // A frame under a name no writer takes is not written over: its save fails first, saying why.
    if (!every && !UnwrittenNameText(Name).empty()) return {};
    const TSaveWriting writing{TImgFunctions::SaveTypeOfName(Name), every};
    std::vector<std::string> lost;
    // For example, Frame -1 with 5 frames visits 0 to 4, while Frame 2 visits only frame 2.
    for (Integer n = every ? 0 : Frame; n < (every ? ImagoMView1->ImageCount() : Frame + 1); ++n) {
        const TIOParamsVals* read = ImagoMIO1->GetFrameParams(n);
        TBitmap* bitmap = ImagoMView1->GetImageBitmap(n);
        // Every frame is written with its own options; a frame alone with the frame saver's.
        const TIOParamsVals* options = every ? read : ImagoIO1->GetParams();
        if (read && bitmap)
            for (const std::string& what : UnkeptBySave(*read, *options, bitmap, writing))
                if (std::find(lost.begin(), lost.end(), what) == lost.end()) lost.push_back(what);
        // Every GetImageBitmap is matched by a release, including when the parameters or the
        // bitmap were missing.
        ImagoMView1->ReleaseImageBitmap(n);
    }
    return lost;
}

namespace {
// What "Save as.." writes is a GIF: its name says so, whatever was typed.
std::string WithGifExtension(std::string Name) {
    // Only the file part is examined, so a dot in a folder name does not count. "anim" becomes
    // "anim.gif", "anim.GIF" stays as it is, and "pic.png" becomes "pic.png.gif".
    if (!SameText(ExtractFileExt(ExtractFileName(Name)), ".gif")) Name += ".gif";
    return Name;
}
}  // namespace

bool TdlgGIFEditor::ChooseSaveName(TSaveImagoDialog* Dialog, Integer Frame, bool& Agreed) {
    // Every frame is saved as a GIF; one frame as the kind its name asks for.
    auto name = [Dialog, Frame] {
        // The name is read from the dialog each time it is needed, so the loss check sees the same
        // extension the save will use.
        return Frame < 0 ? WithGifExtension(Dialog->GetFileName()) : Dialog->GetFileName();
    };
    // Gives the shared name chooser this dialog's run, name reading and name offering, along with
    // the loss check for this save. Agreed comes back from it and is passed on to
    // WriteThroughProtocol.
    return ChooseNameToSave(
        {[Dialog] { return Dialog->Execute(); }, name,
         [Dialog](const std::string& Offered) { Dialog->SetFileName(Offered); },
         [this, Frame](const std::string& Name) { return UnkeptOverLoaded(Name, Frame); }, kEditorName},
        &Agreed);
}

bool TdlgGIFEditor::EncodeGIF(std::string& Data) {
    TMemoryStream stream;
    ImagoMIO1->SaveGIFFramesToStream(&stream);
    // An aborted or empty encoding counts as a failure, and Data is left untouched.
    if (ImagoMIO1->GetAborting() || stream.GetSize() == 0) return false;
    // Copies the stream's bytes into Data, zero bytes included.
    Data.assign(static_cast<const char*>(stream.GetMemory()), size_t(stream.GetSize()));
    return true;
}

bool TdlgGIFEditor::WriteThroughProtocol(const std::string& Source, const std::string& Target, const std::string& Data,
                                         std::string& Written, bool Agreed) {
    // Written names the file actually written or, on a failure, the one being written; empty means
    // nothing was written.
    Written.clear();
    try {
        // The bytes go to a pending file before anything is decided about the target.
        TPendingFile pending(Target);
        pending.Write(Data);
        std::string answer;
        if (dlgOpenDirectory) {
            try {
                // Source is the loaded file; the overwrite check fills answer from its own
                // handling of the name.
                dlgOpenDirectory->CheckConfirmOverwrite(Source, Target, true, answer, &pending, Agreed);
            } catch (const Exception&) {
                // The answer holds the name the new file was being given.
                Written = answer.empty() ? Target : answer;
                return false;
            }
        } else {
            // Without the file services a taken name is never replaced unasked.
            if (FileExists(Target)) return true;
            pending.Commit(Target, false);
            answer = Target;
        }
        // An empty answer or "1" leaves Written empty, which the callers read as nothing written;
        // any other answer is taken as the written name.
        if (!answer.empty() && answer != "1") Written = answer;
        return true;
    } catch (const Exception&) {
        // Any other exception from the pending file or the commit is a plain failure, with Written
        // left empty.
        return false;
    }
}

void TdlgGIFEditor::btnsaveClick(TObject*) {
    const std::string name = edtfilename->GetText();
    StopAnimation();
    // Yes saves under the other name the program offers, through SaveAs. No saves here anyway. Any
    // other answer cancels the save.
    switch (AskBeforeSavingOver(name, UnkeptOverLoaded(name, -1), kEditorName)) {
        case mrYes: SaveAs(OtherNameForSave(name)); return;
        case mrNo: break;
        default: return;
    }
    bool ok = false;
    {
        TScreenCursor cursor(crHourGlass);
        try {
            // A GIF without frames is no file to replace the old one with.
            if (ImagoMView1->ImageCount() > 0) {
                // Save writes straight to the loaded name through ImagoMIO1, without the
                // pending-file path used by "Save as".
                ImagoMIO1->SaveToFile(name);
                ok = !ImagoMIO1->GetAborting();
            }
        } catch (const Exception&) {
            ok = false;
        }
    }
    if (!ok) {
        ShowSaveError(name);
        return;
    }
    // The only place Save closes the form, reached after a save that succeeded.
    SetModalResult(mrOk);
}

void TdlgGIFEditor::btnsaveasClick(TObject*) {
    StopAnimation();
    SaveAs("");
}

void TdlgGIFEditor::SaveAs(const std::string& Offered) {
    // An offered name pre-fills the dialog. From the "Save as" button it is empty, and the dialog
    // keeps whatever name it held.
    if (!Offered.empty()) SaveImagoDialog1->SetFileName(Offered);
    bool agreed = false;
    if (!ChooseSaveName(SaveImagoDialog1, -1, agreed)) return;
    // The same name ChooseSaveName checked, with ".gif" added when missing.
    const std::string name = WithGifExtension(SaveImagoDialog1->GetFileName());
    std::string data, written;
    bool ok = false;
    {
        TScreenCursor cursor(crHourGlass);
        // Encoding runs first. A failed encoding skips the write and leaves written empty, so the
        // error names the chosen file.
        ok = EncodeGIF(data) && WriteThroughProtocol(edtfilename->GetText(), name, data, written, agreed);
    }
    if (!ok) {
        ShowSaveError(written.empty() ? name : written);
        return;
    }
    // Nothing written (the overwrite question answered so) keeps the frames in the editor.
    if (!written.empty()) SetModalResult(mrOk);
}

void TdlgGIFEditor::btnSaveFrameClick(TObject*) {
    if (ImagoMView1->GetSelectedImage() < 0) return;
    // Suggests "frame.jpg" in the file window's current folder, through the host's dialog defaults
    // when they are set.
    const std::string defaultName = CurrentFolderOf(FileOpsWindow()) + "frame.jpg";
    if (const auto& defaults = ImageDialogsWindow().SaveDialogDefaults)
        defaults(SaveImagoDialog2, "", defaultName);
    else
        SaveImagoDialog2->SetFileName(defaultName);
    bool agreed = false;
    // Passing the selected frame's number makes the loss check look at that frame only and keeps
    // the typed extension.
    if (!ChooseSaveName(SaveImagoDialog2, ImagoMView1->GetSelectedImage(), agreed)) return;
    const std::string name = SaveImagoDialog2->GetFileName();
    bool ok = false;
    // Clearing the last OS error first means the message can only report a cause from this save.
    SetLastOSError(0);
    std::string written;
    {
        TScreenCursor cursor(crHourGlass);
        TMemoryStream stream;
        try {
            // The reset keeps an abort left over from an earlier save from marking this one as
            // failed.
            ImagoIO1->SetAborting(false);
            // Encodes the selected frame into memory in the format its name asks for.
            ImagoIO1->SaveToStreamForName(&stream, name);
            ok = !ImagoIO1->GetAborting() && stream.GetSize() > 0;
        } catch (const Exception&) {
            ok = false;
        }
        // The write runs only after a good encoding, because a false ok cuts it short.
        ok = ok &&
             WriteThroughProtocol(edtfilename->GetText(), name,
                                  std::string(static_cast<const char*>(stream.GetMemory()), size_t(stream.GetSize())),
                                  written, agreed);
    }
    if (!ok) {
        // The file that failed, and the cause where writing it gave one.
        const std::string failed = written.empty() ? name : written;
        // A name that no writer takes is given as the cause first. Otherwise the cause comes from
        // the OS error of the failed file, and it may be empty.
        std::string cause = UnwrittenNameText(name);
        if (cause.empty()) cause = WriteFailureCause(failed, GetLastOSError());
        MessageDlg("An error was encountered whilst saving the current frame to " + failed + "!" +
                       (cause.empty() ? std::string() : "  " + cause),
                   mtWarning, {mbOK}, 0);
    }
}
