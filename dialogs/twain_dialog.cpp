/*
 * Runs the scan dialog, whose click handlers drive acquisition and saving. btnscanClick checks the
 * typed name and its folder, has the acquisition engine fetch images, and paints each one into a
 * 24-bit bitmap that it passes to savepgimage. savepgimage encodes the bitmap in memory and hands
 * the bytes to the overwrite protocol of dlgOpenDirectory. The edit's text is the shared state:
 * savepgimage reads the current name from it, and the scan loop rewrites it with the next numbered
 * name after each save. FormClose refreshes the main window's list and shows FLastSaved.
 */
#include "dialogs/twain_dialog.h"

#include "catalogue/img_functions.h"
#include "dialogs/file_ops_window.h"
#include "dialogs/open_directory.h"
#include "dialogs/warning.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/file_utils.h"
#include "framework/graphics.h"
#include "framework/std_controls.h"
#include "framework/stream.h"
#include "framework/sysutils.h"
#include "imaging/dialogs/dialog_building.h"
#include "imaging/dialogs/img_file_dialogs.h"
#include "imaging/formats/imago_io.h"
#include "imaging/formats/save_formats.h"
#include "imaging/formats/twain.h"
#include "platform/file_copy.h"

namespace {

constexpr Integer kTwainHelpContext = 87;

bool IsJPEGName(const std::string& Name) {
    // The extension is lower-cased first, so "Scan.JPEG" counts as JPEG; only these three
    // spellings bring up the quality prompt.
    const std::string ext = LowerCase(ExtractFileExt(Name));
    return ext == ".jpg" || ext == ".jpeg" || ext == ".jpe";
}

// The name a save writes: trimmed, a final "." dropped, ".jpg" added to a name without one.
std::string SaveNameOf(const std::string& Text) {
    std::string name = Trim(Text);
    if (!name.empty() && name.back() == '.') name.pop_back();
    // Only the file part is tested, so "/my.scans/page" still gains ".jpg" while
    // "/my.scans/page.png" is kept; a blank text stays empty.
    if (!name.empty() && ExtractFileExt(ExtractFileName(name)).empty()) name += ".jpg";
    return name;
}

}  // namespace

// Every control is built in code inside BuildComponents. Close is both Cancel and mrCancel, so Esc
// ends the modal run, and Acquire is the default button, so Enter starts a scan.
TdlgTwain::TdlgTwain(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] {
        SetName("dlgTwain");
        SetCaption("Acquire Images from Scanner/Camera");
        SetBorderStyle(bsDialog);
        SetPosition(poScreenCenter);
        SetHelpContext(kTwainHelpContext);
        SetClientWidth(420);
        SetClientHeight(206);
        SetShowHint(true);
        TDialogBuilder b(this);
        Label1 = b.Label(this, "Label1", "Please choose a destination file name", 12, 12);
        edtsavename = b.Edit(this, "edtsavename", "", 12, 30, 310);
        edtsavename->SetHint("Enter the filename and path where the scanned image will be saved to.");
        Label1->SetFocusControl(edtsavename);
        btnsave = b.Button(this, "btnsave", "Browse..", 330, 28, 78, 25);
        GroupBox1 = b.Group(this, "GroupBox1", "Options", 12, 64, 396, 72);
        chkautoincrement = b.Add(new TCheckBox(this), GroupBox1, "chkautoincrement", 10, 20, 376, 20);
        chkautoincrement->SetCaption("Automatically increment file name after each acquisition");
        chkautoincrement->SetHint(
            "After each scan create a new filename, in the format; image.jpg, image2.jpg, image3.jpg..");
        Chkinsert = b.Add(new TCheckBox(this), GroupBox1, "Chkinsert", 10, 44, 376, 20);
        Chkinsert->SetCaption("Insert file into database");
        btnscan = b.Button(this, "btnscan", "Acquire..", 12, 168, 86, 27);
        btnscan->SetDefault(true);
        btnselect = b.Button(this, "btnselect", "Select Scanner", 104, 168, 130, 27);
        BitBtn2 = b.Button(this, "BitBtn2", "&Help", 258, 168, 72, 27);
        BitBtn1 = b.Button(this, "BitBtn1", "Close", 336, 168, 72, 27);
        BitBtn1->SetCancel(true);
        BitBtn1->SetModalResult(mrCancel);
        SaveDialog = new TSaveImagoDialog(this);
        SaveDialog->SetName("SaveDialog");
        btnsave->OnClick = [this](TObject* Sender) { btnsaveClick(Sender); };
        btnselect->OnClick = [this](TObject* Sender) { btnselectClick(Sender); };
        btnscan->OnClick = [this](TObject* Sender) { btnscanClick(Sender); };
        BitBtn2->OnClick = [this](TObject* Sender) { BitBtn2Click(Sender); };
        OnShow = [this](TObject* Sender) { FormShow(Sender); };
        OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
    });
}

void TdlgTwain::FormShow(TObject*) {
    // Hidden every time the form shows, although the check box is built.
    Chkinsert->SetVisible(false);
    const TFileOpsWindow& w = FileOpsWindow();
    // The default name is Image.jpg in the folder the main window's tree reports, or in the
    // current directory when that hook is absent.
    edtsavename->SetText((w.FolderTreePath ? w.FolderTreePath() : IncludeTrailingPathDelimiter(GetCurrentDir())) +
                         "Image.jpg");
    AskDialogShowHint(this, w.ShowWarningLater);
}

void TdlgTwain::FormClose(TObject*, TCloseAction&) {
    const TFileOpsWindow& w = FileOpsWindow();
    if (w.RefreshFileList) w.RefreshFileList();
    // Only a name still present on disk is shown, so a file removed while the dialog was open is
    // skipped.
    if (!FLastSaved.empty() && FileExists(FLastSaved) && w.DirectShow) w.DirectShow(FLastSaved, false);
}

void TdlgTwain::btnsaveClick(TObject*) {
    const TFileOpsWindow& w = FileOpsWindow();
    const std::string title = "Select scanned image file name and type";
    // With the main window's hook the save dialog is prepared there; otherwise only the title and
    // the starting name are set. The edit changes only when the user confirms.
    if (w.SaveDialogDefaults)
        w.SaveDialogDefaults(SaveDialog, title, edtsavename->GetText());
    else {
        SaveDialog->SetTitle(title);
        SaveDialog->SetFileName(edtsavename->GetText());
    }
    if (SaveDialog->Execute()) edtsavename->SetText(SaveDialog->GetFileName());
}

void TdlgTwain::btnselectClick(TObject*) {
    TWAIN_SelectImageSource(this);
}

void TdlgTwain::BitBtn2Click(TObject*) {
    Application->HelpContext(kTwainHelpContext);
}

void TdlgTwain::btnscanClick(TObject*) {
    ResetAllStates();
    const TFileOpsWindow& w = FileOpsWindow();
    const std::string name = Trim(edtsavename->GetText());
    edtsavename->SetText(name);
    // A folder, an extension, and a kind of image a writer of ours takes.
    if (ExtractFilePath(name).empty() || ExtractFileExt(ExtractFileName(name)).empty() ||
        !(w.FormatSupported && w.FormatSupported(name, true, 1)) || SaveFileTypeOfName(name) == ioUnknown) {
        MessageDlg(
            "You have not entered a valid filename or you are attempting to save to an image format that is "
            "not supported!  Please enter a new name.",
            mtWarning, {mbOK}, 0);
        return;
    }
    const std::string folder = ExtractFilePath(name);
    // A missing folder is created only after a Yes; a No or a failing ForceDirectories ends the
    // scan before anything is acquired.
    if (!DirectoryExists(folder)) {
        if (MessageDlg("The directory, " + folder + " does not exist.  Would you like to create it?", mtConfirmation,
                       {mbYes, mbNo}, 0) != mrYes)
            return;
        if (!ForceDirectories(folder)) return;
    }

    Integer count = 0;
    {
        // The block bounds the cursor object, so the summary message below comes after it is gone.
        TScreenCursor cursor(crHourGlass);
        TWAIN_AcquireImages(this, 0);
        count = TWAIN_GetImageCount();
        // With more than one image the names are numbered even when auto-increment is off, and a
        // failed save asks whether to go on.
        const bool multiple = count > 1;
        std::string stem;
        Integer counter = 2;
        Integer i = 0;
        for (; i < count; ++i) {
            const std::string current = edtsavename->GetText();
            const std::string base = ChangeFileExt(ExtractFileName(current), "");
            // The stem is the base name at the first image; later names, which this loop wrote as
            // stem plus number, only raise the counter. Example: "/s/Image.jpg" with three images
            // saves Image.jpg, Image2.jpg and Image3.jpg, then leaves "/s/Image4.jpg" in the edit.
            if (i == 0 || !SameText(base.substr(0, stem.size()), stem)) {
                if (i > 0) counter = 2;
                stem = base;
            } else {
                ++counter;
            }
            HGLOBAL dib = TWAIN_GetImage(i);
            const Integer width = TWAIN_GetDIBWidth(dib);
            const Integer height = TWAIN_GetDIBHeight(dib);
            TBitmap work;
            work.SetPixelFormat(pf24bit);
            work.SetWidth(width);
            work.SetHeight(height);
            TWAIN_PaintDIB(work.GetCanvas()->GetHandle(), 0, 0, width, height, dib, 0, 0);
            // On a stop the loop leaves with i still on this image, whose DIB has not been
            // released, so the loop below releases it along with the rest.
            if (!savepgimage(&work, multiple)) break;
            TWAIN_ReleaseDIB(dib);
            if (chkautoincrement->GetChecked() || multiple)
                edtsavename->SetText(ExtractFilePath(current) + stem + IntToStr(counter) + ExtractFileExt(current));
        }
        // The images a stop left unsaved are the engine's no longer.
        for (; i < count; ++i) TWAIN_ReleaseDIB(TWAIN_GetImage(i));
    }
    if (count > 1)
        MessageDlg("The acquired images have been saved to the directory, " + folder + ".", mtInformation, {mbOK}, 0);
    BringToFront();
}

bool TdlgTwain::savepgimage(TBitmap* Bitmap, bool Multiple) {
    const TFileOpsWindow& w = FileOpsWindow();
    // The name goes through SaveNameOf, so a typed "/s/page" is written as "/s/page.jpg" while the
    // edit still shows "/s/page".
    const std::string name = SaveNameOf(edtsavename->GetText());
    try {
        Integer quality = 0;
        if (IsJPEGName(name) && w.AskJPEGQuality)
            quality = w.AskJPEGQuality("What compression setting would you like to use for this image?");
        TImgFunctions functions(nullptr);
        TImagoIO io(nullptr);
        io.SetAttachedBitmap(Bitmap);
        TMemoryStream data;
        // Encoding goes to memory first; a failed encode, or no directory dialog, falls through to
        // the error message below.
        if (functions.EncodeIOForFile(&io, name, quality, data) && dlgOpenDirectory) {
            TPendingFile pending(name);
            pending.Write(std::string_view(static_cast<const char*>(data.GetMemory()), size_t(data.GetSize())));
            data.Clear();
            std::string answer;
            dlgOpenDirectory->CheckConfirmOverwrite(ExtractFileName(name), name, false, answer, &pending);
            // An empty answer from the overwrite protocol ends the run. "1" counts as saved but
            // leaves FLastSaved as it was, and any other answer becomes the file FormClose shows.
            if (answer.empty()) return false;
            if (answer != "1") FLastSaved = answer;
            return true;
        }
    } catch (const Exception&) {}
    // In a multi-image run, Yes returns true, so the loop releases this image and moves on to the
    // next name; with one image the run simply stops.
    if (Multiple)
        return MessageDlg(
                   "An error was encountered whilst saving the acquired image.  Do you want to continue saving "
                   "the remaining files?",
                   mtWarning, {mbYes, mbNo}, 0) == mrYes;
    MessageDlg("An error was encountered whilst saving the acquired image", mtWarning, {mbOK}, 0);
    return false;
}
