/*
 * Collects the batch conversion options and, on OK, converts the files selected in the main
 * window. RunBatch reads every selected record once, queues the image files to TBatchWorkers a few
 * items ahead of the one it waits for, and takes results back in list order on the user-interface
 * thread, where it asks the overwrite and saving-over questions, checks that each written file
 * reads back, may delete the original and counts failures. EndText and TargetName are stateless
 * helpers for the end message and the output name. The click handlers keep the enabled state of
 * the controls matched to the chosen options.
 */
#include "dialogs/batch_conversion.h"

#include <algorithm>
#include <vector>

#include "catalogue/img_functions.h"
#include "catalogue/save_over.h"
#include "dialogs/dialog_parts.h"
#include "dialogs/file_ops_window.h"
#include "dialogs/open_directory.h"
#include "framework/comctrls.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/file_utils.h"
#include "framework/list_controls.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"
#include "imaging/dialogs/dialog_building.h"
#include "platform/file_copy.h"

namespace {

constexpr Integer kBatchConversionHelpContext = 124;
// How many files the workers convert ahead of the one the user-interface thread waits for,
// beyond one each.
constexpr Integer kLookAhead = 2;
// How often the waiting user-interface thread looks at its messages.
constexpr Integer kWaitTurnMs = 30;
// How many files the end message names among those not converted; the rest are counted.
constexpr size_t kFailuresShown = 20;

}  // namespace

// Description and mask pairs separated by '|'; ChosenExtension takes the selected mask without its
// '*'.
const char* const TdlgBatchConversion::SaveFormatFilter =
    "Compressed JPEG Image(*.jpeg)|*.jpeg|Compressed JPEG Image(*.jpg)|*.jpg|CompuServe GIF Image(*.gif)|*.gif|"
    "PaintBrush PCX Image(*.pcx)|*.pcx|Portable Network Graphic(*.png)|*.png|TIFF Image(*.tif)|*.tif|"
    "TIFF Image(*.tiff)|*.tiff|Targa Image(*.icb)|*.icb|Targa Image(*.pix)|*.pix|Targa Image(*.targa)|*.targa|"
    "Targa Image(*.tga)|*.tga|Targa Image(*.vda)|*.vda|Targa Image(*.vst)|*.vst|Windows Bitmap(*.bmp)|*.bmp|"
    "Windows Bitmap(*.dib)|*.dib|Windows RLE Bitmap(*.rle)|*.rle";

TdlgBatchConversion::TdlgBatchConversion(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] {
        SetName("dlgBatchConversion");
        SetCaption("Batch Conversion");
        SetBorderStyle(bsDialog);
        SetBorderIcons({biSystemMenu});
        SetPosition(poScreenCenter);
        SetHelpContext(kBatchConversionHelpContext);
        SetClientWidth(560);
        SetClientHeight(392);
        TDialogBuilder b(this);
        // Binds a member-function pointer, so several radio buttons of one group can share one
        // handler.
        auto radio = [&](TWinControl* Parent, const char* Name, const char* Caption, Integer Left, Integer Top,
                         Integer Width, void (TdlgBatchConversion::*Click)(TObject*)) {
            auto* r = b.Add(new TRadioButton(this), Parent, Name, Left, Top, Width, 20);
            r->SetCaption(Caption);
            r->OnClick = [this, Click](TObject* Sender) { (this->*Click)(Sender); };
            return r;
        };
        auto spin = [&](TWinControl* Parent, const char* Name, Integer Left, Integer Top, Integer Min, Integer Max,
                        Integer Step, Integer Value) {
            auto* s = b.Add(new TSpinEdit(this), Parent, Name, Left, Top, 64, 22);
            s->SetMinValue(Min);
            s->SetMaxValue(Max);
            s->SetIncrement(Step);
            s->SetValue(Value);
            return s;
        };
        auto check = [&](TWinControl* Parent, const char* Name, const char* Caption, Integer Left, Integer Top,
                         Integer Width) {
            auto* c = b.Add(new TCheckBox(this), Parent, Name, Left, Top, Width, 20);
            c->SetCaption(Caption);
            return c;
        };

        lblTitle = b.Label(this, "lblTitle", "Please choose the operations you would like to apply to the selected files",
                           10, 8);

        GroupBox1 = b.Group(this, "GroupBox1", "Transformation", 10, 30, 272, 130);
        // All four transformation buttons share one handler, which enables the angle only for
        // Rotate.
        rdbTransformNone = radio(GroupBox1, "rdbTransformNone", "None", 10, 20, 240,
                                 &TdlgBatchConversion::rdbTransformNoneClick);
        rdbTransformRotate = radio(GroupBox1, "rdbTransformRotate", "Rotate Image:", 10, 46, 110,
                                   &TdlgBatchConversion::rdbTransformNoneClick);
        // 0 to 360 degrees in steps of 90, starting at 90.
        spnRotateValue = spin(GroupBox1, "spnRotateValue", 112, 45, 0, 360, 90, 90);
        spnRotateValue->SetWidth(54);
        lblDegrees = b.Label(GroupBox1, "lblDegrees", "degrees clockwise", 170, 48);
        rdbTransformFlipHorz = radio(GroupBox1, "rdbTransformFlipHorz", "Flip Image Horizontally", 10, 72, 240,
                                     &TdlgBatchConversion::rdbTransformNoneClick);
        rdbTransformFlipVert = radio(GroupBox1, "rdbTransformFlipVert", "Flip Image Vertically", 10, 98, 240,
                                     &TdlgBatchConversion::rdbTransformNoneClick);

        GroupBox2 = b.Group(this, "GroupBox2", "Resize", 290, 30, 260, 160);
        // The three resize buttons share the aspect handler, which sets which spin edits can be
        // used.
        rdbResizeNone = radio(GroupBox2, "rdbResizeNone", "None", 10, 20, 240,
                              &TdlgBatchConversion::chkMaintainAspectRatioClick);
        rdbResizePercent = radio(GroupBox2, "rdbResizePercent", "Resize by percentage:", 10, 46, 240,
                                 &TdlgBatchConversion::chkMaintainAspectRatioClick);
        b.Label(GroupBox2, "", "W", 28, 74);
        spnResizePercentWidth = spin(GroupBox2, "spnResizePercentWidth", 44, 70, 1, 10000, 10, 100);
        // Only the width has a change handler; it copies the width into the height while the
        // aspect ratio is kept.
        spnResizePercentWidth->OnChange = [this](TObject* Sender) { spnResizePercentWidthChange(Sender); };
        b.Label(GroupBox2, "", "H", 118, 74);
        spnResizePercentHeight = spin(GroupBox2, "spnResizePercentHeight", 134, 70, 1, 10000, 10, 100);
        rdbResizeDimensions = radio(GroupBox2, "rdbResizeDimensions", "Resize by Dimensions", 10, 98, 240,
                                    &TdlgBatchConversion::chkMaintainAspectRatioClick);
        b.Label(GroupBox2, "", "W", 28, 126);
        // Starting sizes only; FormShow replaces them with the screen size each time the form is
        // shown.
        spnResizeWidth = spin(GroupBox2, "spnResizeWidth", 44, 122, 10, 10000, 100, 1024);
        b.Label(GroupBox2, "", "H", 118, 126);
        spnResizeHeight = spin(GroupBox2, "spnResizeHeight", 134, 122, 10, 10000, 100, 768);
        chkMaintainAspectRatio = check(this, "chkMaintainAspectRatio", "Maintain Aspect Ratio of Image", 294, 194, 250);
        chkMaintainAspectRatio->SetChecked(true);
        chkMaintainAspectRatio->OnClick = [this](TObject* Sender) { chkMaintainAspectRatioClick(Sender); };

        GroupBox3 = b.Group(this, "GroupBox3", "Colour Depth", 10, 166, 272, 80);
        chkSetImageColourDepth = check(GroupBox3, "chkSetImageColourDepth", "Set Image Colour Depth:", 10, 20, 240);
        chkSetImageColourDepth->OnClick = [this](TObject* Sender) { chkSetImageColourDepthClick(Sender); };
        // The item index chosen here becomes ColourDepth in Operations.
        cmbDepth = b.List(GroupBox3, "cmbDepth", 28, 46, 200,
                          {kDepths[0], kDepths[1], kDepths[2], kDepths[3], kDepths[4]});

        GroupBox4 = b.Group(this, "GroupBox4", "Saving", 10, 252, 540, 100);
        lblSaveFormat = b.Label(GroupBox4, "lblSaveFormat", "Save Format:", 10, 22);
        FilterComboBox1 = b.Add(new TFilterComboBox(this), GroupBox4, "FilterComboBox1", 100, 18, 220, 22);
        FilterComboBox1->SetFilter(SaveFormatFilter);
        // The three saving buttons share one handler that enables the prefix edit or the folder
        // controls.
        rdbOverwriteFile = radio(GroupBox4, "rdbOverwriteFile", "Overwrite Current File", 10, 46, 170,
                                 &TdlgBatchConversion::rdbAddPrefixClick);
        rdbSaveToDir = radio(GroupBox4, "rdbSaveToDir", "Save to Directory:", 190, 46, 140,
                             &TdlgBatchConversion::rdbAddPrefixClick);
        edtSaveDir = b.Edit(GroupBox4, "edtSaveDir", "", 330, 46, 130);
        btnsavedir = b.Button(GroupBox4, "btnsavedir", "Browse..", 464, 45, 66, 23);
        btnsavedir->OnClick = [this](TObject* Sender) { btnsavedirClick(Sender); };
        rdbAddPrefix = radio(GroupBox4, "rdbAddPrefix", "Add Prefix to Filename:", 10, 72, 170,
                             &TdlgBatchConversion::rdbAddPrefixClick);
        edtAddPrefix = b.Edit(GroupBox4, "edtAddPrefix", "Conv_", 190, 72, 130);
        chkDeleteOriginal = check(GroupBox4, "chkDeleteOriginal", "Delete Original Image", 340, 72, 190);

        chkHighQuality = check(this, "chkHighQuality", "High Quality", 294, 222, 200);
        chkHighQuality->SetChecked(true);

        BitBtn1 = b.Add(new TBitBtn(this), this, "BitBtn1", 10, 360, 86, 26);
        BitBtn1->SetKind(bkHelp);
        BitBtn1->OnClick = [this](TObject* Sender) { BitBtn1Click(Sender); };
        BitBtn3 = b.Add(new TBitBtn(this), this, "BitBtn3", 372, 360, 86, 26);
        BitBtn3->SetKind(bkCancel);
        BitBtn4 = b.Add(new TBitBtn(this), this, "BitBtn4", 464, 360, 86, 26);
        BitBtn4->SetKind(bkOK);
        BitBtn4->OnClick = [this](TObject* Sender) { BitBtn4Click(Sender); };

        // The defaults: no transformation, no resize, a prefix.
        rdbTransformNone->SetChecked(true);
        rdbResizeNone->SetChecked(true);
        rdbAddPrefix->SetChecked(true);
        // Disables the depth list while its box is unchecked and selects its first item, so an
        // index is always set.
        chkSetImageColourDepthClick(nullptr);
    });
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
}

// E.g. 7 of 9 converted with two failures and no stop reads "Processing has been completed!  Files
// converted: 7 of 9." and then both failures on lines of their own.
std::string TdlgBatchConversion::EndText(bool Stopped, Integer Converted, Integer Images,
                                         const std::vector<TBatchFailure>& NotConverted, bool NonImages) {
    // A run the user stopped at a failure did not complete: it says so, and how far it came.
    std::string text = Stopped ? "Processing was stopped after an error!  Files converted before it: "
                               : "Processing has been completed!  Files converted: ";
    text += IntToStr(Converted) + " of " + IntToStr(Images) + ".";
    if (!NotConverted.empty()) {
        text += "\r\n\r\nNot converted:";
        // Lists at most kFailuresShown names, unless only one more would follow.
        const size_t shown = NotConverted.size() > kFailuresShown + 1 ? kFailuresShown : NotConverted.size();
        for (size_t i = 0; i < shown; ++i) text += "\r\n" + NotConverted[i].File + ": " + NotConverted[i].Cause;
        if (shown < NotConverted.size())
            text += "\r\n... and " + IntToStr(Integer(NotConverted.size() - shown)) + " more.";
    }
    if (NonImages) text += "\r\n\r\nSome non-image files were encountered and were not processed!.";
    return text;
}

// For "d/a.bmp" with ".png": overwrite gives "d/a.png", save to folder "out" gives "out/a.png",
// and prefix "Conv_" gives "d/Conv_a.png".
std::string TdlgBatchConversion::TargetName(const std::string& FullName, const std::string& Ext, TNameMode Mode,
                                            const std::string& Folder, const std::string& Prefix) {
    const std::string renamed = ChangeFileExt(FullName, Ext);
    switch (Mode) {
    case nmSaveToDir: return IncludeTrailingPathDelimiter(Folder) + ExtractFileName(renamed);
    case nmAddPrefix: return ExtractFilePath(renamed) + Prefix + ExtractFileName(renamed);
    case nmOverwrite: break;
    }
    return renamed;
}

void TdlgBatchConversion::FormShow(TObject* Sender) {
    // Each show starts the dimension spin edits at the screen size, then brings every enabled
    // state up to date with the handlers.
    spnResizeWidth->SetValue(Screen->GetWidth());
    spnResizeHeight->SetValue(Screen->GetHeight());
    rdbTransformNoneClick(nullptr);
    chkMaintainAspectRatioClick(nullptr);
    rdbAddPrefixClick(nullptr);
}

void TdlgBatchConversion::rdbTransformNoneClick(TObject* Sender) {
    spnRotateValue->SetEnabled(rdbTransformRotate->GetChecked());
}

// Percent with the ratio kept enables only the width and copies it to the height; dimensions
// enable both width and height; None disables all four and the ratio box.
void TdlgBatchConversion::chkMaintainAspectRatioClick(TObject* Sender) {
    const bool percent = rdbResizePercent->GetChecked();
    const bool dimensions = rdbResizeDimensions->GetChecked();
    const bool keep = chkMaintainAspectRatio->GetChecked();
    chkMaintainAspectRatio->SetEnabled(percent || dimensions);
    spnResizePercentWidth->SetEnabled(percent);
    spnResizePercentHeight->SetEnabled(percent && !keep);
    spnResizeWidth->SetEnabled(dimensions);
    spnResizeHeight->SetEnabled(dimensions);
    if (percent && keep) spnResizePercentWidthChange(nullptr);
}

void TdlgBatchConversion::spnResizePercentWidthChange(TObject* Sender) {
    // Only while the ratio is kept does the height follow the width, value for value.
    if (chkMaintainAspectRatio->GetChecked()) spnResizePercentHeight->SetValue(spnResizePercentWidth->GetValue());
}

void TdlgBatchConversion::chkSetImageColourDepthClick(TObject* Sender) {
    cmbDepth->SetEnabled(chkSetImageColourDepth->GetChecked());
    // Selects the first depth when none is selected, so Operations never sees -1 from here.
    if (cmbDepth->GetItemIndex() < 0) cmbDepth->SetItemIndex(0);
}

void TdlgBatchConversion::rdbAddPrefixClick(TObject* Sender) {
    edtAddPrefix->SetEnabled(rdbAddPrefix->GetChecked());
    edtSaveDir->SetEnabled(rdbSaveToDir->GetChecked());
    btnsavedir->SetEnabled(rdbSaveToDir->GetChecked());
}

void TdlgBatchConversion::btnsavedirClick(TObject* Sender) {
    if (dlgOpenDirectory)
        dlgOpenDirectory->FillTEditWithDirectory(edtSaveDir, "Please choose a directory to save the converted images to",
                                                 false);
}

void TdlgBatchConversion::BitBtn1Click(TObject* Sender) {
    Application->HelpContext(kBatchConversionHelpContext);
}

// Reads every option into one value that each worker job carries; the angle is read even when not
// rotating.
TBatchOperations TdlgBatchConversion::Operations() {
    TBatchOperations ops;
    if (rdbTransformRotate->GetChecked())
        ops.Transform = btRotate;
    else if (rdbTransformFlipHorz->GetChecked())
        ops.Transform = btFlipHorizontal;
    else if (rdbTransformFlipVert->GetChecked())
        ops.Transform = btFlipVertical;
    // Only used when Transform is btRotate.
    ops.Angle = spnRotateValue->GetValue();
    ops.KeepAspect = chkMaintainAspectRatio->GetChecked();
    if (rdbResizePercent->GetChecked()) {
        ops.Resize = brPercent;
        ops.ResizeWidth = spnResizePercentWidth->GetValue();
        ops.ResizeHeight = spnResizePercentHeight->GetValue();
    } else if (rdbResizeDimensions->GetChecked()) {
        ops.Resize = brDimensions;
        ops.ResizeWidth = spnResizeWidth->GetValue();
        ops.ResizeHeight = spnResizeHeight->GetValue();
    }
    // -1 means the depth is left as it is; a set depth is the depth list's index, never below 0.
    ops.ColourDepth = chkSetImageColourDepth->GetChecked() ? std::max<Integer>(0, cmbDepth->GetItemIndex()) : -1;
    ops.HighQuality = chkHighQuality->GetChecked();
    return ops;
}

TdlgBatchConversion::TNameMode TdlgBatchConversion::NameMode() {
    if (rdbOverwriteFile->GetChecked()) return nmOverwrite;
    if (rdbSaveToDir->GetChecked()) return nmSaveToDir;
    return nmAddPrefix;
}

// "*.png" gives ".png"; a mask that does not start with '*', or a lone "*", is returned as it is.
std::string TdlgBatchConversion::ChosenExtension() {
    const std::string mask = FilterComboBox1->GetMask();
    return mask.size() > 1 && mask[0] == '*' ? mask.substr(1) : mask;
}

void TdlgBatchConversion::BitBtn4Click(TObject* Sender) {
    try {
        // Whatever RunBatch returns or throws, the dialog then closes with mrOk.
        RunBatch();
    } catch (...) {
    }
    SetModalResult(mrOk);
}

// Returns false, with no file touched, when the saving choices are incomplete or the folder is not
// created; true once a run has been made.
bool TdlgBatchConversion::RunBatch() {
    TFileOpsWindow& window = FileOpsWindow();
    TBatchOperations ops = Operations();
    const std::string ext = ChosenExtension();
    const std::string lowerExt = LowerCase(ext);
    // Only JPEG output asks for a quality, once for the whole run; without the callback it is 0.
    if (lowerExt == ".jpg" || lowerExt == ".jpeg")
        ops.Quality =
            window.AskJPEGQuality ? window.AskJPEGQuality("What JPEG quality setting do you want to use for these files?")
                                  : 0;
    const TNameMode mode = NameMode();
    const std::string folder = Trim(edtSaveDir->GetText());
    const std::string prefix = edtAddPrefix->GetText();
    // The checks run in this order, so a missing folder name is reported before its existence is
    // tested.
    if (mode == nmSaveToDir && folder.empty()) {
        MessageDlg("You have chosen to save your files in another directory, but have not selected one!", mtInformation,
                   {mbOK}, 0);
        return false;
    }
    if (mode == nmAddPrefix && prefix.empty()) {
        MessageDlg("You have chosen to add a prefix to your files, but have not entered one!", mtInformation, {mbOK},
                   0);
        return false;
    }
    if (mode == nmSaveToDir && !DirectoryExists(folder)) {
        // The run goes on only when the user agrees and the folder, with any missing parents, is
        // created.
        if (MessageDlg("The directory, " + folder + " does not exist.  Would you like to create it?", mtConfirmation,
                       {mbYes, mbNo}, 0) != mrYes ||
            !ForceDirectories(folder))
            return false;
    }

    ResetAllStates();
    // Every record is read before the first file changes the folder.
    const Integer n = window.PrepareSelectedList ? window.PrepareSelectedList() : 0;
    // A negative count gives empty vectors, and every loop below bounded by n then does nothing.
    std::vector<TFileRecord> records(size_t(std::max<Integer>(0, n)));
    std::vector<bool> isImage(records.size(), false);
    for (Integer k = 0; k < n; ++k) {
        // A record that cannot be read stays not an image, so it is later counted as a non-image
        // file.
        if (!window.SelectedFileRecord || !window.SelectedFileRecord(k, records[size_t(k)])) continue;
        isImage[size_t(k)] = window.IsImageFile && window.IsImageFile(records[size_t(k)].FullName);
    }

    TBatchWorkers workers(WorkerCount, Converter);
    const Integer ahead = workers.GetCount() + kLookAhead;
    Integer queued = 0;  // the items up to here have been looked at for the workers
    // Non-image items are passed over but still advance queued; each job carries its index so Take
    // can find it.
    auto queueUpTo = [&](Integer Limit) {
        for (; queued < n && queued < Limit; ++queued) {
            if (!isImage[size_t(queued)]) continue;
            const TFileRecord& rec = records[size_t(queued)];
            workers.Enqueue({queued, rec.FullName, TargetName(rec.FullName, ext, mode, folder, prefix), ops});
        }
    };
    // True means go on; without the callback the run can never be cancelled from here.
    auto progress = [&](Integer Position, const std::string& Message) {
        return !window.CancellableProgress || window.CancellableProgress(true, Position, n, "Batch Conversion", Message);
    };
    // Used only to check that each written file reads back as a picture.
    TImgFunctions checker(nullptr);

    bool nonImages = false, cancelled = false, stopped = false, failed = false;
    Integer images = 0, converted = 0;
    std::vector<TBatchFailure> notConverted;
    // Counted before the loop, so the end message gives "n of all images" even after a cancel.
    for (Integer k = 0; k < n; ++k) images += isImage[size_t(k)] ? 1 : 0;
    for (Integer k = 0; k < n && !stopped; ++k) {
        const TFileRecord& rec = records[size_t(k)];
        // Lets the user interface answer between files, including the cancel button of the
        // progress window.
        Application->ProcessMessages();
        if (!isImage[size_t(k)]) {
            nonImages = true;
            continue;
        }
        // Keeps the workers busy ahead of item k before the wait for item k begins.
        queueUpTo(k + ahead);
        if (!progress(k + 1, "Opening file, " + rec.Name)) {
            cancelled = true;
            break;
        }
        TBatchResult result;
        // Take gives up after kWaitTurnMs; each timeout polls the progress, so a cancel breaks the
        // wait.
        while (!workers.Take(k, result, kWaitTurnMs)) {
            if (!progress(k + 1, "Opening file, " + rec.Name)) {
                cancelled = true;
                break;
            }
        }
        // The inner break leaves only the wait loop; this one leaves the run.
        if (cancelled) break;
        const std::string target = result.Job.Target;
        // What failed: the file's reading or a step of its conversion (Cause), or the writing of
        // Written (its errno in Error, a cause of its own in Cause when the system gave none).
        struct {
            std::string Written, Cause;
            int Error = 0;
        } failure;
        try {
            // A file not loaded, or loaded without a file to write and without an errno, fails
            // with the worker's cause or the default text.
            if (!result.Loaded || (!result.File && result.Error == 0)) {
                failure.Cause = result.Cause.empty() ? "The picture could not be converted." : result.Cause;
            } else {
                std::string step = "Opening file, " + rec.Name;
                // These progress calls only show the step; their results are not checked, and the
                // resize step reuses the current step text.
                if (ops.Transform != btNone) progress(k + 1, step = "Transforming file, " + rec.Name);
                if (ops.Resize != brNone) progress(k + 1, step);
                if (ops.ColourDepth >= 0) progress(k + 1, "Setting Colour Depth for " + rec.Name);
                // Only the saving step can cancel the run between taking a result and writing it.
                if (!progress(k + 1, "Saving file, " + target)) {
                    cancelled = true;
                    break;
                }
                std::string answer;
                if (!result.File) {
                    // No file to write but an errno: the writing failed, and the errno gives its
                    // cause later.
                    failure = {target, "", result.Error};
                } else {
                    // Written over its own file, what the converted picture would lose of it is
                    // asked first: another name beside it, over it anyway (the one question asked
                    // of it), or nothing and the run ends.
                    std::string writeTo = target;
                    const Integer said = AskBeforeSavingOver(target, result.Unkept, "batch conversion");
                    if (said == mrCancel) {
                        stopped = true;
                        break;
                    }
                    if (said == mrYes) writeTo = OtherNameForSave(target);
                    // Cleared so that a failure caught below reports the system error of this call
                    // only.
                    SetLastOSError(0);
                    try {
                        // As in the file renamer, the answer is empty when the run should end, "1"
                        // when the file was skipped, and otherwise the name the new file was
                        // written to.
                        dlgOpenDirectory->CheckConfirmOverwrite(rec.FullName, writeTo, false, answer, result.File.get(),
                                                                AgreedToSaveOver(said, result.Unkept));
                    } catch (...) {
                        // The answer holds the name the new file was being given.
                        failure = {answer.empty() ? writeTo : answer, "", GetLastOSError()};
                    }
                }
                if (failure.Written.empty()) {
                    if (answer.empty()) {
                        stopped = true;
                        break;
                    }
                    // A skip is listed among the files not converted but raises no question.
                    if (answer == "1") {
                        notConverted.push_back(
                            {rec.FullName, "Skipped at the question about the file " + target + "."});
                        continue;
                    }
                    // The original goes only when the new file is there under another name and reads back.
                    TImageProperties props;
                    // An empty or unreadable result counts as a write failure under the name
                    // written.
                    if (GetFileSizeByName(answer) <= 0 || !checker.GetImageFileProperties(answer, props)) {
                        failure = {answer, "The file written, " + answer + ", does not read back as a picture.", 0};
                    } else {
                        // An overwrite in place writes over the original, so SameFile keeps it
                        // from being deleted.
                        if (chkDeleteOriginal->GetChecked() && !SameFile(answer, rec.FullName))
                            dlgOpenDirectory->dodeletefile(rec.FullName, 0, false, false, false);
                        ++converted;
                        continue;
                    }
                }
            }
        } catch (const std::exception& e) {
            // Anything else that failed on the way (the file's new name is not known then).
            if (failure.Written.empty()) failure.Cause = e.what();
        } catch (...) {
            if (failure.Written.empty()) failure.Cause = "The picture could not be converted.";
        }
        // A write failure: its cause is built from the errno when there is one, and Cancel in the
        // save error message stops the run.
        if (!failure.Written.empty()) {
            if (failure.Cause.empty())
                failure.Cause =
                    "The file " + failure.Written + " could not be saved." +
                    (failure.Error ? "  " + WriteFailureCause(failure.Written, failure.Error) : std::string());
            notConverted.push_back({rec.FullName, failure.Cause});
            if (window.ShowSaveFileError &&
                window.ShowSaveFileError(failure.Written, {mbOK, mbCancel}, failure.Error) == mrCancel)
                stopped = true;
        } else {
            // A reading or conversion failure: only No stops the run; Yes, All or closing with the
            // default go on.
            notConverted.push_back({rec.FullName, failure.Cause});
            if (AskWithAll("An error was encountered processing the file, " + rec.FullName + ".  " + failure.Cause +
                               "  Do you want to continue processing?",
                           mtWarning, {mbYes, mbNo, mbAll}, mrYes) == mrNo)
                stopped = true;
        }
        failed = failed || stopped;
    }
    // Closes the progress window.
    if (window.CancellableProgress) window.CancellableProgress(false, 0, 0, "", "");
    if (window.Performbeep) window.Performbeep(false);
    // A run the user cancelled says so, and how far it came; any other what it converted and what
    // not.
    if (cancelled)
        MessageDlg("Processing was cancelled!  Files converted before it: " + IntToStr(converted) + " of " +
                       IntToStr(images) + ".",
                   mtInformation, {mbOK}, 0);
    else
        MessageDlg(EndText(failed, converted, images, notConverted, nonImages), mtInformation, {mbOK}, 0);
    return true;
}
