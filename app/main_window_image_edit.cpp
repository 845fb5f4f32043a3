// The main window's image commands and the saving of the shown image: the Image and Edit menus'
// commands on the image view (through its processing component), Save and Save as, and the save
// services other parts use (the save dialog, the JPEG quality question, the overwrite protocol
// around a save).

#include "app/file_error_rules.h"
#include "app/image_edit_rules.h"
#include "app/main_window.h"
#include "catalogue/file_list.h"
#include "catalogue/img_functions.h"
#include "catalogue/save_over.h"
#include "catalogue/temp_db.h"
#include "catalogue/thumb_grid.h"
#include "dialogs/attributes.h"
#include "dialogs/image_dialogs_window.h"
#include "dialogs/jpeg_quality.h"
#include "dialogs/merge.h"
#include "dialogs/open_directory.h"
#include "dialogs/resize.h"
#include "dialogs/rotate.h"
#include "framework/actions.h"
#include "framework/comctrls.h"
#include "framework/dialog_service.h"
#include "framework/exceptions.h"
#include "framework/file_utils.h"
#include "framework/graphics.h"
#include "framework/list_controls.h"
#include "framework/menus.h"
#include "framework/std_controls.h"
#include "imaging/dialogs/img_file_dialogs.h"
#include "imaging/formats/imago_io.h"
#include "imaging/formats/save_formats.h"
#include "imaging/histogram.h"
#include "imaging/img_proc.h"
#include "imaging/img_view.h"
#include "platform/file_copy.h"

namespace {

// The image editor, in the question before a save over the picture's own file.
constexpr const char* kImageEditor = "the image editor";
// Page selections handed to imgimageproc->ShowPreviews; what they select rests with that
// component.
constexpr Word kPagesAdjustColours = 4190;
constexpr Word kPagesEffects = 4000;

}  // namespace

void TfrmMain::BindImageEditingCommands() {
    imgSaveDialog = new TSaveImagoDialog(this);
    imgSaveDialog->SetName("imgSaveDialog");
    BindCommand(actSaveFile, &TfrmMain::actSaveFileExecute);
    BindCommand(actImagePaste, &TfrmMain::actImagePasteExecute);
    BindCommand(actImageCut, &TfrmMain::actImageCutExecute);
    BindCommand(actImageCopy, &TfrmMain::actImageCopyExecute);
    BindCommand(actImageUndo, &TfrmMain::actImageUndoExecute);
    BindCommand(actImageRotateLeft, &TfrmMain::actImageRotateLeftExecute);
    // Both rotate actions share one handler, which picks the angle from Sender.
    BindCommand(actImageRotateRight, &TfrmMain::actImageRotateLeftExecute);
    BindCommand(actImageCrop, &TfrmMain::actImageCropExecute);
    BindCommand(actImagePasteAsNew, &TfrmMain::actImagePasteAsNewExecute);
    BindMenuItem("mkSaveAs", &TfrmMain::mkSaveAsClick);
    BindMenuItem("mkGreyScale", &TfrmMain::mkGreyScaleClick);
    BindMenuItem("mkNegative", &TfrmMain::mkNegativeClick);
    BindMenuItem("mkEditColours", &TfrmMain::mkEditColoursClick);
    BindMenuItem("mkImageEffects", &TfrmMain::mkImageEffectsClick);
    BindMenuItem("AutoColourEnhance1", &TfrmMain::AutoColourEnhance1Click);
    BindCommand(actImageResize, &TfrmMain::actImageResizeExecute);
    BindCommand(actImageFreeRotate, &TfrmMain::actImageFreeRotateExecute);
    BindMenuItem("mkattributes", &TfrmMain::mkattributesClick);
    BindMenuItem("mkMergeImage", &TfrmMain::mkMergeImageClick);
    BindMenuItem("ImageFile1", &TfrmMain::ImageFile1Click);
    BindMenuItem("mkCaptureVideotoFile", &TfrmMain::mkCaptureVideotoFileClick);
    HoldUnbuiltCommands();
    ShowBuiltSubmenus();

    TImageDialogsWindow& w = ImageDialogsWindow();
    // The lambdas capture this and read the members when called, so the window always sees the
    // current view, processor and settings.
    w.MainView = [this] { return imgimage; };
    w.MainProc = [this] { return imgimageproc; };
    w.SetFileChanged = [this](bool Changed) { SetFileChanged(Changed); };
    w.ShowStatusBarProgress = [this](bool Visible, Integer Position) { ShowStatusBarProgress(Visible, Position); };
    w.ShowPreview = [this] { return Settings.ShowPreview; };
    w.SetShowPreview = [this](bool Value) { Settings.ShowPreview = Value; };
    w.BackgroundColour = [this] { return Settings.BackgroundColour; };
    w.ColourOfCode = [this](Byte Code) { return Colourcodetocolour(Code); };
    w.ShowWarningLater = [this](Integer Number) { showwarning(Number, true, true, 0); };
    // Gives false when loading throws or the I/O reports aborting.
    w.LoadImage = [this](TImagoIO* IO, const std::string& FileName) {
        try {
            ImgFunc->LoadIOFromFile(IO, FileName, true);
            return !IO->GetAborting();
        } catch (...) {
            return false;
        }
    };
    w.SaveDialogDefaults = [this](TSaveImagoDialog* Dialog, const std::string& Title, const std::string& DefaultName) {
        SetieSaveDialogDefaults(Dialog, Title, DefaultName);
    };
    w.StorePermanentThumbnail = [this](TBitmap* Bitmap, const std::string& FullName) {
        ThumbGrid->StorePermanentThumbnail(Bitmap, FullName);
    };
}

namespace {

// Runs a dialog of the image commands modally inside the dialog bracket and frees it.
template <class TDialog>
void RunImageDialog(TfrmMain& W) {
    // The dialog bracket is closed on both paths, with the dialog freed first; an exception is
    // rethrown after cleanup.
    W.BeginDialogDisplay(false, false, false);
    auto* dialog = new TDialog(&W);
    try {
        dialog->ShowModal();
    } catch (...) {
        dialog->Free();
        W.EndDialogDisplay(false, false, false, false, false);
        throw;
    }
    dialog->Free();
    W.EndDialogDisplay(false, false, false, false, false);
}

}  // namespace

void TfrmMain::mkMergeImageClick(TObject* Sender) { RunImageDialog<TdlgMerge>(*this); }

void TfrmMain::actImageResizeExecute(TObject* Sender) {
    // Warning 15 is offered first; the display size is refreshed afterwards whatever the dialog
    // did.
    showwarning(15, false, true, 0);
    RunImageDialog<TdlgResize>(*this);
    updatedisplaysize();
}

void TfrmMain::actImageFreeRotateExecute(TObject* Sender) {
    showwarning(15, false, true, 0);
    RunImageDialog<Tdlgrotate>(*this);
    updatedisplaysize();
}

void TfrmMain::mkattributesClick(TObject* Sender) {
    BeginDialogDisplay(false, false, false);
    auto* dialog = new TdlgAttributes(this);
    // Shared by both paths: frees the dialog, resets the cursor and progress, and closes the
    // bracket.
    auto finish = [&] {
        dialog->Free();
        Screen->SetCursor(crDefault);
        ShowStatusBarProgress(false, 0);
        EndDialogDisplay(false, false, false, false, false);
    };
    try {
        dialog->SetCaption("Image Attributes");
        TBitmap* bitmap = imgimage->GetBitmap();
        const Integer w0 = bitmap->GetWidth(), h0 = bitmap->GetHeight();
        dialog->spnWidth->SetValue(w0);
        dialog->spnHeight->SetValue(h0);
        const TIOParamsVals* params = imgimageio->GetParams();
        // The entry comes from the total bits per pixel, e.g. 8 bits per sample times 3 samples
        // gives DepthEntryOfBits(24).
        const Integer depth = DepthEntryOfBits(params->BitsPerSample * params->SamplesPerPixel);
        dialog->cmbDepth->SetItemIndex(depth);
        if (dialog->ShowModal() == mrOk) {
            Screen->SetCursor(crHourGlass);
            const Integer w = dialog->spnWidth->GetValue(), h = dialog->spnHeight->GetValue();
            // The canvas is resized only when a dimension changed, with a white background, after
            // which Settings.BackgroundColour is restored.
            if (w != w0 || h != h0) {
                SetFileChanged(true);
                imgimageproc->SetBackground(clWhite);
                imgimageproc->ResizeCanvas(w, h);
                imgimageproc->SetBackground(Settings.BackgroundColour);
            }
            const Integer chosen = dialog->cmbDepth->GetItemIndex();
            // A negative index (no entry chosen) leaves the depth alone.
            if (chosen != depth && chosen >= 0) {
                SetFileChanged(true);
                if (!ImgFunc->ReduceColourDepth(imgimageproc, imgimageio, chosen))
                    MessageDlg("An error was encountered setting the image depth for this file", mtWarning, {mbOK}, 0);
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TfrmMain::ImageFile1Click(TObject* Sender) {
    if (!prompttosavecurrentfile()) return;
    clearcurrentfile();
    ShowPanel(imgimage);
    // A 50 by 50 canvas makes the attributes dialog open with 50 and 50; whatever size results,
    // even after a cancel, is then filled white.
    imgimageproc->ResizeCanvas(50, 50);
    mkattributesClick(Sender);
    TBitmap* bitmap = imgimage->GetBitmap();
    TCanvas* canvas = bitmap->GetCanvas();
    canvas->GetBrush()->SetColor(clWhite);
    canvas->FillRect(TRect(0, 0, bitmap->GetWidth(), bitmap->GetHeight()));
    imgimage->ImageChange();
    imgimage->Update();
    SetUpNewImage();
}

// ---------------------------------------------------------------------------------------------
// Saving

void TfrmMain::SetieSaveDialogDefaults(TSaveImagoDialog* Dialog, const std::string& Title,
                                       const std::string& DefaultName) {
    // An empty Title falls back to a fixed prompt; AutoSetFilter is off so the filter set here
    // stays, with its index taken from the default name.
    Dialog->SetTitle(Title.empty() ? std::string("Please choose a filename") : Title);
    Dialog->SetAutoSetFilter(false);
    if (!DefaultName.empty()) Dialog->SetFileName(DefaultName);
    Dialog->SetFilter(ImageSaveFilter());
    Dialog->SetFilterIndex(ImageSaveFilterIndex(DefaultName));
}

Integer TfrmMain::askJPEGcompression(const std::string& Message, bool OfferDefault) {
    // With the default offered and UseDefaultJPEGComp set, the stored quality is returned with no
    // dialog.
    if (OfferDefault && Settings.UseDefaultJPEGComp) return Settings.DefaultJPEGQuality;
    auto* dialog = new TdlgJPEG(this);
    Integer quality = Settings.DefaultJPEGQuality;
    try {
        if (!Message.empty()) dialog->Label5->SetCaption(Message);
        dialog->QualityTrack->SetPosition(Settings.DefaultJPEGQuality);
        dialog->Chksetasdefault->SetVisible(OfferDefault);
        dialog->ShowModal();
        // The dialog's result is not checked: the track position is taken and stored as the new
        // default however the dialog closed.
        quality = dialog->QualityTrack->GetPosition();
        Settings.DefaultJPEGQuality = quality;
        if (OfferDefault) Settings.UseDefaultJPEGComp = dialog->Chksetasdefault->GetChecked();
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
    return quality;
}

bool TfrmMain::WriteImageThroughProtocol(TImagoIO* IO, const std::string& Source, const std::string& Target,
                                         std::string& Written, bool Agreed) {
    Written.clear();
    TMemoryStream data;
    // The image is encoded into memory first; if that fails, nothing reaches the disk and Written
    // stays empty.
    if (!ImgFunc->EncodeIOForFile(IO, Target, 0, data)) return false;
    try {
        TPendingFile pending(Target);
        pending.Write(std::string_view(static_cast<const char*>(data.GetMemory()), size_t(data.GetSize())));
        // The memory copy is released once handed to the pending file, before the question that
        // may wait on the user.
        data.Clear();
        std::string answer;
        try {
            dlgOpenDirectory->CheckConfirmOverwrite(Source, Target, true, answer, &pending, Agreed);
        } catch (const Exception&) {
            // The answer holds the name the new file was being given (another name chosen).
            Written = answer.empty() ? Target : answer;
            return false;
        }
        // On success Written holds the answer only when it is neither empty nor "1"; otherwise it
        // stays empty.
        if (!answer.empty() && answer != "1") Written = answer;
        return true;
    } catch (const Exception&) {
        // A failure creating or writing the pending file reports Target as the name that failed.
        Written = Target;
        return false;
    }
}

std::string TfrmMain::PromptToSaveImage_ImagoIO(TImagoIO* IO, const std::string& Title, const std::string& SourceName,
                                                const std::string& DefaultName, bool SaveNow) {
    std::string result;
    imgSaveDialog->SetAttachedImagoIO(IO);
    // Used on both paths: detaches the I/O, and for the main image's I/O calls
    // FileLoadingCompleted instead of just resetting the cursor.
    auto finish = [&] {
        imgSaveDialog->SetAttachedImagoIO(nullptr);
        if (IO == imgimageio)
            FileLoadingCompleted();
        else
            Screen->SetCursor(crDefault);
    };
    try {
        SetieSaveDialogDefaults(imgSaveDialog, Title, DefaultName);
        TIOParamsVals* params = IO->GetParams();
        // The library's built-in quality is swapped for the user's default, unless that default is
        // 0 or advanced saving is on.
        if (params->JPEGQuality == kLibraryJPEGQuality && Settings.DefaultJPEGQuality != 0 && !Settings.AdvancedSave)
            params->JPEGQuality = Settings.DefaultJPEGQuality;
        TImgSaveDlgOpt options = imgSaveDialog->GetExOptions();
        // The dialog's advanced options follow Settings.AdvancedSave.
        if (Settings.AdvancedSave)
            options.Include(sdShowAdvanced);
        else
            options.Exclude(sdShowAdvanced);
        imgSaveDialog->SetExOptions(options);
        // A name that is the file the picture came from, when the save would lose what that file
        // holds, is asked about first: another name is offered (the dialog again), or it is
        // written over (without the overwrite question besides), or nothing is.
        bool agreed = false;
        // The callbacks run the dialog, read its name, re-seed it with an offered name, and list
        // what saving over a name would lose; agreed comes back set when the user already agreed
        // to write over.
        const bool chosen = ChooseNameToSave(
            {[this] { return imgSaveDialog->Execute(); }, [this] { return imgSaveDialog->GetFileName(); },
             [this, &Title](const std::string& Offered) { SetieSaveDialogDefaults(imgSaveDialog, Title, Offered); },
             [IO](const std::string& Name) {
                 return UnkeptBySavingOver(*IO->GetParams(), IO->GetAttachedBitmap(), Name);
             },
             kImageEditor},
            &agreed);
        if (chosen) {
            const std::string name = imgSaveDialog->GetFileName();
            // Without a SourceName, as in PromptToSaveImage_Bitmap, the chosen name serves as the
            // source.
            const std::string source = SourceName.empty() ? name : SourceName;
            // The quality is asked before the file is made: the overwrite question comes once the
            // new file stands whole beside the old one.
            if (!Settings.AdvancedSave && TImgFunctions::IsJPEGFile(name))
                params->JPEGQuality = askJPEGcompression("", true);
            // Without SaveNow, only the overwrite question is asked and nothing is written; result
            // stays empty unless the answer is a name other than "1".
            if (!SaveNow) {
                std::string answer;
                dlgOpenDirectory->CheckConfirmOverwrite(source, name, true, answer, nullptr, agreed);
                if (!answer.empty() && answer != "1") result = answer;
            } else {
                TScreenCursor cursor(crHourGlass);
                SetLastOSError(0);
                if (!WriteImageThroughProtocol(IO, source, name, result, agreed)) {
                    const std::string failed = result.empty() ? name : result;
                    // The result is cleared so the caller sees an empty name for a failed save;
                    // the message names the answer name when there is one, else the chosen name.
                    result.clear();
                    MessageDlg(SavePromptErrorText(failed, GetLastOSError(), UnwrittenNameText(name)), mtWarning,
                               {mbOK}, 0);
                }
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return result;
}

std::string TfrmMain::PromptToSaveImage_Bitmap(TBitmap* Bitmap, const std::string& Title,
                                               const std::string& DefaultName) {
    // A temporary I/O wraps the caller's bitmap; the bitmap is detached again before the I/O is
    // freed, on both paths.
    auto* io = new TImagoIO(this);
    std::string result;
    try {
        io->SetAttachedBitmap(Bitmap);
        result = PromptToSaveImage_ImagoIO(io, Title, "", DefaultName, true);
    } catch (...) {
        io->SetAttachedBitmap(nullptr);
        io->Free();
        throw;
    }
    io->SetAttachedBitmap(nullptr);
    io->Free();
    return result;
}

bool TfrmMain::SaveCurrentImage(const std::string& FileName) {
    // An empty FileName means the current file; a newly created file skips the check of what
    // saving over would lose.
    const std::string target = FileName.empty() ? CurrentFile.FullName : FileName;
    // The file the picture came from may hold what its writer cannot keep (other pages or frames,
    // transparent areas, camera data ...): it is not written over without the user's word, and
    // another name is offered first.
    const std::vector<std::string> unkept =
        CurrentFile.NewlyCreatedFile
            ? std::vector<std::string>()
            : UnkeptBySavingOver(*imgimageio->GetParams(), imgimageio->GetAttachedBitmap(), target);
    // Yes goes to Save as with another name offered, No goes on to write over, and anything else
    // cancels with false.
    switch (AskBeforeSavingOver(target, unkept, kImageEditor)) {
        case mrYes: return DisplayImageSaveDialog(OtherNameForSave(target));
        case mrNo: break;
        default: return false;
    }
    // A JPEG saved over itself keeps its own quality and sampling (as reading it found them); any
    // other is written with the quality the user set, never the I/O's built-in one.
    TIOParamsVals* params = imgimageio->GetParams();
    // Resaving means an existing JPEG written back to the same name it was read from.
    const bool resaving = !CurrentFile.NewlyCreatedFile && params->FileType == ioJPEG && params->FileName == target;
    params->JPEGQuality =
        QualityForSave(params->JPEGQuality, Settings.DefaultJPEGQuality, Settings.AdvancedSave, resaving);
    if (!resaving) {
        // Other saves take the sampling of a default-constructed TIOParamsFields.
        params->JPEGSamplingH = TIOParamsFields().JPEGSamplingH;
        params->JPEGSamplingV = TIOParamsFields().JPEGSamplingV;
    }
    bool ok = false;
    std::string written = target;
    SetLastOSError(0);
    {
        TScreenCursor cursor(crHourGlass);
        // A new image meeting an existing file goes through the overwrite protocol with the target
        // as its own source; every other save writes directly.
        if (CurrentFile.NewlyCreatedFile && FileExists(target)) {
            // A new image never replaces a file of its name unasked.
            ok = WriteImageThroughProtocol(imgimageio, target, target, written);
            // A successful protocol run with no name returned ends here with false and no error
            // message.
            if (ok && written.empty()) {
                ShowStatusBarProgress(false, 0);
                return false;
            }
        } else {
            ok = ImgFunc->TrySaveIOToFile(imgimageio, target, false, 0);
        }
    }
    if (!ok) {
        ShowStatusBarProgress(false, 0);
        // The error names the written name when the protocol gave one, else the target.
        ShowSaveFileError(written.empty() ? target : written, {mbOK}, GetLastOSError(), UnwrittenNameText(target));
        return false;
    }
    UpdateCurrentThumbnail(written);
    SetFileChanged(false);
    // A save under another name switches the current file to it; a new image saved under its own
    // name is added to the folder database.
    if (written != CurrentFile.FullName)
        UpdateCurrentFilename(written, true);
    else if (CurrentFile.NewlyCreatedFile)
        AddCurrentFileToFolderDB(true);
    Performbeep(false);
    ShowStatusBarProgress(false, 0);
    return true;
}

bool TfrmMain::DisplayImageSaveDialog(const std::string& Offered) {
    // The all-answered state is reset before the dialog; the current name is offered unless
    // Offered names another.
    State.MessageAllAnswered = false;
    try {
        const std::string name = PromptToSaveImage_ImagoIO(imgimageio, "", CurrentFile.FullName,
                                                           Offered.empty() ? CurrentFile.FullName : Offered, true);
        if (name.empty()) return false;
        // Written by the protocol: what a save does afterwards follows.
        UpdateCurrentThumbnail(name);
        SetFileChanged(false);
        CurrentFile.NewlyCreatedFile = false;
        Performbeep(false);
        ShowStatusBarProgress(false, 0);
        UpdateCurrentFilename(name, true);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

bool TfrmMain::DisplaySaveDialog() {
    // After a failed load the message is shown, and the next check then returns false.
    if (State.LastLoadFailed) ShowMessage("The file cannot be saved becuase it was not loaded correctly!");
    if (State.FileLoading || State.LastLoadFailed || CurrentFile.FullName.empty()) return false;
    bool saved = false;
    if (CurrentFile.FileType == lmImage)
        saved = DisplayImageSaveDialog();
    else if (CurrentFile.FileType == lmText)
        saved = DisplayTextSaveDialog();
    // In mode 3 the file list is refreshed and the focus is put back on the same key.
    if (saved && Mode == 3) {
        const Integer key = GridControl->GetFocusedKeyID();
        RefreshFileList();
        GridControl->GotoKeyID(key);
    }
    return saved;
}

void TfrmMain::actSaveFileExecute(TObject* Sender) {
    // The same guards as DisplaySaveDialog, without any message.
    if (State.FileLoading || State.LastLoadFailed || CurrentFile.FullName.empty()) return;
    // "Save" writes a text without asking first (the save offer asks).
    if (CurrentFile.FileType == lmText)
        SaveCurrentText("", false);
    else
        SaveCurrentImage();
}

void TfrmMain::mkSaveAsClick(TObject* Sender) { DisplaySaveDialog(); }

// ---------------------------------------------------------------------------------------------
// The simple commands

void TfrmMain::mkGreyScaleClick(TObject* Sender) {
    imgimageproc->ConvertToGrayscale();
    SetFileChanged(true);
    ShowStatusBarProgress(false, 0);
}

void TfrmMain::mkNegativeClick(TObject* Sender) {
    imgimageproc->Negative();
    SetFileChanged(true);
    ShowStatusBarProgress(false, 0);
}

namespace {

// The processing component's preview pages inside the dialog bracket; the file counts as changed
// when they were applied.
void ShowPreviewPages(TfrmMain& W, Word Pages) {
    // Exceptions from the previews are swallowed, so the bracket is always closed and the progress
    // bar always hidden.
    W.BeginDialogDisplay(false, false, false);
    try {
        if (W.imgimageproc->ShowPreviews(Pages)) W.SetFileChanged(true);
    } catch (...) {
    }
    W.EndDialogDisplay(false, false, false, false, false);
    W.ShowStatusBarProgress(false, 0);
}

}  // namespace

void TfrmMain::mkEditColoursClick(TObject* Sender) { ShowPreviewPages(*this, kPagesAdjustColours); }

void TfrmMain::mkImageEffectsClick(TObject* Sender) { ShowPreviewPages(*this, kPagesEffects); }

void TfrmMain::actImagePasteExecute(TObject* Sender) {
    // Nothing happens unless the view is visible and the clipboard holds an image.
    if (!imgimage->GetVisible() || !ClipboardContainsImageFormat()) return;
    imgimageproc->PasteIntoSelection();
    SetFileChanged(true);
    ShowStatusBarProgress(false, 0);
}

void TfrmMain::actImageCutExecute(TObject* Sender) {
    if (!imgimage->GetVisible()) return;
    imgimageproc->CutSelectionToClipboard();
    SetFileChanged(true);
    ShowStatusBarProgress(false, 0);
}

void TfrmMain::actImageCopyExecute(TObject* Sender) {
    if (DisplayMode() != 0) return;
    // A selection is copied when there is one, otherwise the whole image.
    if (imgimage->GetSelected())
        imgimageproc->CopySelectionToClipboard();
    else
        imgimageproc->CopyToClipboard();
    ShowStatusBarProgress(false, 0);
}

void TfrmMain::actImageUndoExecute(TObject* Sender) {
    if (DisplayMode() != 0) return;
    // Undo is followed by ClearUndo and the action is disabled, so only one step can be undone.
    imgimageproc->Undo();
    imgimageproc->ClearUndo();
    actImageUndo->SetEnabled(false);
    ShowStatusBarProgress(false, 0);
}

void TfrmMain::actImageRotateLeftExecute(TObject* Sender) {
    // Right gives 270 and any other sender 90, e.g. actImageRotateLeft rotates by 90.
    const Integer angle = Sender == actImageRotateRight ? 270 : 90;
    try {
        TScreenCursor cursor(crHourGlass);
        imgimageproc->Rotate(angle, true);
        SetFileChanged(true);
    } catch (...) {
        // On an exception the progress bar is hidden and the error rethrown; the beep and warning
        // 31 follow only a successful rotation.
        ShowStatusBarProgress(false, 0);
        throw;
    }
    Performbeep(false);
    ShowStatusBarProgress(false, 0);
    updatedisplaysize();
    showwarning(31, false, true, 0);
}

void TfrmMain::actImageCropExecute(TObject* Sender) {
    // With no selection, the user is told and the rectangle selection tool is switched on.
    if (!imgimage->GetSelected()) {
        Performbeep(true);
        MessageDlg("To crop the current image your must first select the area that you would like to crop to!",
                   mtInformation, {mbOK}, 0);
        actImageDraggerExecute(actSelectRect);
        return;
    }
    SetFileChanged(true);
    // Undo is saved before the selection replaces the image; the selection is copied to a local
    // bitmap, deselected, and then assigned.
    imgimageproc->SaveUndo();
    TBitmap cropped;
    imgimage->CopySelectionTo(&cropped);
    imgimage->Deselect();
    imgimage->Assign(&cropped);
    updatedisplaysize();
    showwarning(31, false, true, 0);
}

void TfrmMain::AutoColourEnhance1Click(TObject* Sender) {
    if (!checkhasselection(true)) return;
    // A file still loading gets a beep and no change.
    if (State.FileLoading) {
        Performbeep(true);
        return;
    }
    TScreenCursor cursor(crHourGlass);
    // The scroll position is saved here and restored after ImageChange.
    const Integer viewX = imgimage->GetViewX(), viewY = imgimage->GetViewY();
    TBitmap* bitmap = imgimage->GetBitmap();
    TLevelStretch levels;
    try {
        // The histograms cover the whole bitmap, and unique_ptr frees them on any path; an
        // exception is shown and leaves the image unchanged.
        std::unique_ptr<TRGBHistograms> histograms(
            GetRGBHistograms(bitmap, TRect(0, 0, bitmap->GetWidth(), bitmap->GetHeight())));
        levels = LevelStretchOf(*histograms);
    } catch (Exception& E) {
        imgimage->Update();
        Application->ShowException(E);
        return;
    }
    // Every channel is checked before any pixel changes: a channel of one level cannot be
    // stretched, and the image stays as it was.
    if (!CanStretchLevels(levels)) {
        MessageDlg("Error encountered whilst performing colour enhancement on your image!", mtWarning, {mbOK}, 0);
        return;
    }
    StretchLevels(bitmap, levels);
    SetFileChanged(true);
    imgimage->ImageChange();
    imgimage->SetViewXY(viewX, viewY);
    imgimage->Update();
}

// ---------------------------------------------------------------------------------------------
// New images

void TfrmMain::SetUpNewImage() {
    // A new image gets the name "NewImage.jpg" in GetFolder(5), with undo cleared and the file
    // marked changed and newly created.
    SetFileRecordByFileName(CurrentFile, GetFolder(5) + "NewImage.jpg", false);
    imgimageproc->ClearUndo();
    actImageUndo->SetEnabled(false);
    SetFileChanged(true);
    CurrentFile.NewlyCreatedFile = true;
    lblfile->SetCaption("  " + CurrentFile.FullName);
    UpdateButtonDisplay();
}

void TfrmMain::actImagePasteAsNewExecute(TObject* Sender) {
    const bool hasImage = ClipboardContainsImageFormat();
    // The save prompt runs first, even with no image on the clipboard, and then nothing else
    // happens.
    if (!prompttosavecurrentfile() || !hasImage) return;
    clearcurrentfile();
    ShowPanel(imgimage);
    try {
        // A failed paste leaves the current file cleared and the view shown; SetUpNewImage is
        // skipped.
        imgimageproc->PasteFromClipboard();
    } catch (...) {
        MessageDlg("An error was encountered pasting the image from the clipboard!", mtWarning, {mbOK}, 0);
        return;
    }
    SetUpNewImage();
}
