// The HTML index wizard's run: the output folder, the supporting pictures, the files (copied or
// converted for a web site), their thumbnails and the pages.

#include <cerrno>
#include <set>
#include <vector>

#include "dialogs/maker_links.h"
#include "catalogue/img_functions.h"
#include "dialogs/export_markup.h"
#include "dialogs/export_window.h"
#include "dialogs/file_ops_window.h"
#include "dialogs/gallery_pages.h"
#include "dialogs/html_wizard.h"
#include "dialogs/open_directory.h"
#include "framework/atomic_file.h"
#include "framework/comctrls.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/file_url.h"
#include "framework/file_utils.h"
#include "framework/graphics.h"
#include "framework/list_controls.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"
#include "platform/file_copy.h"

namespace {

// What became of one file.
enum TFileOutcome { foDone, foFailed, foStop };

// Matches the extension without regard to case, so "PHOTO.JPG" and "a.jpeg" count as web pictures
// while ".png" or ".bmp" do not.
bool IsWebPicture(const std::string& Name) {
    const std::string ext = LowerCase(ExtractFileExt(Name));
    return ext == ".gif" || ext == ".jpg" || ext == ".jpeg";
}

// The first of Stem + "_THB.jpg", Stem + "_THB_2.jpg" ... in Folder that this run has not
// written yet and, unless Replace, that does not exist.
std::string ThumbnailName(const std::string& Folder, const std::string& Stem, bool Replace,
                          std::set<std::string>& Taken) {
    // Tries each suffix in turn: for Stem "cat", "cat_THB.jpg" first, then "cat_THB_2.jpg", and so
    // on. Taken holds full paths, so the same stem in two different folders does not collide,
    // while two files "a.gif" and "a.jpg" in one folder get "a_THB.jpg" and "a_THB_2.jpg".
    for (Integer n = 1;; ++n) {
        const std::string name = Stem + "_THB" + (n > 1 ? "_" + std::to_string(n) : std::string()) + ".jpg";
        if (Taken.count(Folder + name) || (!Replace && FileExists(Folder + name))) continue;
        Taken.insert(Folder + name);
        return name;
    }
}

// The progress form is closed however the run ends.
struct TProgressCloser {
    // Calling CancellableProgress with false closes the form. Exceptions are swallowed because
    // this runs in a destructor, possibly while another exception is unwinding.
    ~TProgressCloser() {
        try {
            if (FileOpsWindow().CancellableProgress) FileOpsWindow().CancellableProgress(false, 0, 0, "", "");
        } catch (...) {}
    }
};

}  // namespace

bool TdlgHTMLWizard::CreateIndex() {
    TFileOpsWindow& ops = FileOpsWindow();
    TExportWindow& w = ExportWindow();
    // The run state is cleared first, so that EndStoppedRun judges only this run: an early return
    // before a folder is known leaves FRunFolder empty and makes EndStoppedRun do nothing.
    FRunFolder.clear();
    FRunMadeFolder = false;
    FStopTold = false;
    ResetAllStates();
    TScreenCursor cursor(crHourGlass);
    TProgressCloser closer;
    // A JPEG quality that is not a whole number falls back to 70.
    const Integer quality = StrToIntDef(Trim(edtJpegSetting->GetText()), 70);
    const bool web = rdbInternet->GetChecked();
    const bool onlyWebPictures = chkOnlyHTMLImages->GetChecked();
    // Conversion to JPEG only applies to web publishing; a local index always links the originals.
    const bool convert = web && chkconvertimages->GetChecked();
    const bool selected = rdbselectedfiles->GetChecked();
    const bool besideImages = !web && rdbSaveToImageDir->GetChecked();
    const Integer thumbW = SpnThumbW->GetValue(), thumbH = SpnThumbH->GetValue();

    // The output folder and the main page.
    std::string folder, mainPage;
    if (web) {
        const std::string base = IncludeTrailingPathDelimiter(ExpandFileName(Trim(edtSaveHTMLDirectory->GetText())));
        folder = base + "Thumb_Index";
        // Picks the first free name: "Thumb_Index", then "Thumb_Index_2", "Thumb_Index_3" ...,
        // skipping any name taken by a folder or a file.
        for (Integer n = 2; n <= 2000000 && (DirectoryExists(folder) || FileExists(folder)); ++n)
            folder = base + "Thumb_Index_" + std::to_string(n);
        // Cancel ends the run as the user asked; a folder that cannot be made says why.
        if (MessageDlg("The directory, " + folder + " does not exist.  Would you like to create it?", mtConfirmation,
                       {mbOK, mbCancel}, 0) != mrOk)
            return false;
        // The OS error is cleared so that the cause reported belongs to ForceDirectories; when it
        // stays 0 the message carries no extra reason.
        SetLastOSError(0);
        if (!ForceDirectories(folder)) {
            const int cause = GetLastOSError();
            MessageDlg("An error was encountered creating the directory, " + folder + "!" +
                           (cause != 0 ? "  " + SysErrorMessage(cause) + "." : std::string()),
                       mtWarning, {mbOK}, 0);
            return false;
        }
        folder = IncludeTrailingPathDelimiter(folder);
        mainPage = edtHTMLName->GetText();
    } else {
        std::string file = ExpandFileName(Trim(edtHTMLfile->GetText()));
        // A name without an extension gets ".html", so "gallery" becomes "gallery.html". It is
        // written back to the edit so the user sees the name that was actually used.
        if (ExtractFileExt(ExtractFileName(file)).empty()) file += ".html";
        edtHTMLfile->SetText(file);
        folder = ExtractFilePath(file);
        mainPage = ExtractFileName(file);
    }
    // An empty page name on the web page, or a local path that ends in a delimiter, falls back to
    // "Index.html".
    if (mainPage.empty()) mainPage = "Index.html";
    FRunFolder = folder;
    // Only a web run creates its folder, so a local run's folder is never removed by
    // EndStoppedRun.
    FRunMadeFolder = web;

    TImgFunctions img(nullptr);
    // After a copy that failed, whether to go on; the question names the cause the copy recorded
    // (a missing file, no permission ...), or guesses at the disk space when none is known.
    auto continueAfterCopyError = [&](const std::string& Source) {
        // Yes and All both continue; only No ends the run. Yes is the default answer.
        return AskWithAll("An error was encountered copying the file, " + Source + ".  " +
                              FailureCause(GetLastOSError(), "You may be out of disk space.") +
                              "  Do you want to continue processing?",
                          mtWarning, {mbYes, mbNo, mbAll}, mrYes) != mrNo;
    };
    // A supporting picture copied into the output folder under its own name; false ends the run.
    bool overwriteAll = false;
    // The URL is set before anything is copied, so a picture that already is the target file, or
    // one whose existing copy the user chose to keep (No), is still linked. All skips the question
    // for the rest of this run's supporting pictures.
    auto supporting = [&](const std::string& Source, bool AsThumbnail, std::string& Url) {
        const std::string name = ExtractFileName(Source);
        const std::string target = folder + name;
        Url = HtmlRelativeURL(name);
        if (SameFile(Source, target)) return true;
        if (FileExists(target) && !overwriteAll) {
            const Integer answer =
                MessageDlg("A file already exists by the name of " + name + ".  Are you sure you want to overwrite it?",
                           mtConfirmation, {mbYes, mbNo, mbAll}, 0);
            if (answer == mrNo) return true;
            if (answer == mrAll) overwriteAll = true;
        }
        SetLastOSError(0);
        try {
            if (AsThumbnail)
                img.CreateThumbnailFile(Source, target, false, true, quality, thumbW, thumbH);
            else
                CopyFileTo(Source, target);
            // A copy whose size differs from the source counts as failed. Thumbnails are not
            // checked this way, since their size differs by nature.
            if (!AsThumbnail && GetFileSizeByName(Source) != GetFileSizeByName(target)) throw Exception("size");
            return true;
        } catch (...) {
            // Going on leaves the picture out, so that no page refers to a file that is not there.
            Url.clear();
            return continueAfterCopyError(Source);
        }
    };
    TGalleryStyle style;
    std::string fileImage;
    // The generic file image is used only when non-pictures can be listed. With chkFileImageResize
    // it is stored as a thumbnail-sized JPEG instead of a copy.
    if (!onlyWebPictures && !edtfileimage->GetText().empty() &&
        !supporting(edtfileimage->GetText(), chkFileImageResize->GetChecked(), fileImage))
        return false;
    if (chkBackgroundImage->GetChecked() && !Edtbgimage->GetText().empty() &&
        !supporting(Edtbgimage->GetText(), false, style.BackgroundImage))
        return false;
    if (chkLinkButtons->GetChecked()) {
        const std::string previous = edtpreviousfile->GetText(), next = edtnextfile->GetText();
        if (!previous.empty() && !supporting(previous, false, style.PreviousImage)) return false;
        if (!next.empty()) {
            // When the same picture serves as both Previous and Next, it is copied once and both
            // buttons share its URL.
            if (next == previous)
                style.NextImage = style.PreviousImage;
            else if (!supporting(next, false, style.NextImage))
                return false;
        }
    } else {
        edtpreviousfile->SetText("");
        edtnextfile->SetText("");
    }

    // The files that qualify, read before anything is written.
    std::vector<TFileRecord> files;
    // Without PrepareList the count is 0, and the run stops with the "no files" message.
    const Integer count = w.PrepareList ? w.PrepareList(selected) : 0;
    for (Integer k = 0; k < count; ++k) {
        TFileRecord rec;
        if (!w.ListRecord || !w.ListRecord(k, rec) || rec.FullName.empty()) continue;
        const bool image = ops.IsImageFile && ops.IsImageFile(rec.FullName);
        // Records with StorageMethod 1 are kept only for web publishing.
        if (rec.StorageMethod == 1 && !web) continue;
        if (!image && onlyWebPictures) continue;
        // A picture that is not GIF or JPEG is dropped only when the index is limited to web
        // pictures and conversion is off.
        if (image && !IsWebPicture(rec.Name) && !convert && onlyWebPictures) continue;
        // The test ignores case, so names such as "cat_THB.jpg" or "CAT_thb.JPG" are never indexed
        // as files themselves.
        if (UpperCase(rec.Name).find("_THB.") != std::string::npos) continue;
        files.push_back(rec);
    }
    const Integer n = Integer(files.size());
    if (n == 0) {
        MessageDlg("There are no files for which to create an HTML index!", mtInformation, {mbOK}, 0);
        FStopTold = true;
        return false;
    }
    // A cancel through the progress form is the user's own: the run ends without a word.
    auto progress = [&](Integer Position, const std::string& Caption, const std::string& Message) {
        // Returns false only when the progress form reports a cancel. FStopTold is then set, so
        // EndStoppedRun stays silent. Without a progress callback the run always goes on.
        FStopTold = ops.CancellableProgress && !ops.CancellableProgress(true, Position, n, Caption, Message);
        return !FStopTold;
    };
    if (!progress(0, "Creating HTML Index", "A file list is being created for items in the current mode."))
        return false;

    // The page layout.
    const Integer columns = rdbcolumns->GetChecked() ? spnhorzthumbno->GetValue() : 1;
    const Integer rows = spnVertthumbno->GetValue();
    const bool customHeading = chkCustomHeading->GetChecked() && !edtheading->GetText().empty();
    // Heading size index 0 gives "H1", index 2 gives "H3". An index of -1 (nothing chosen) is
    // clamped to 0, giving "H1".
    style.HeadingTag = chkCustomHeading->GetChecked()
                           ? "H" + std::to_string(std::max<Integer>(0, Cmbheadingsize->GetItemIndex()) + 1)
                           : "H3";
    style.Heading = customHeading ? edtheading->GetText()
                                  : " Thumbnails: " + (w.ModeSelectionDescription ? w.ModeSelectionDescription(selected)
                                                                                  : std::string());
    style.Title = style.Heading;
    // In browse mode 3, a local index without a custom heading takes its heading markup from the
    // folder tree path.
    if (!web && !customHeading && w.BrowseMode && w.BrowseMode() == 3 && w.FolderTreePath)
        style.HeadingMarkup = LocalFolderHeading(w.FolderTreePath());
    style.BodyColour = edtbodytext->GetText();
    style.BackgroundColour = edtbgcolor->GetText();
    style.LinkColour = edtlink->GetText();
    style.VisitedLinkColour = edtvlink->GetText();
    style.Columns = columns;
    style.Rows = rows;
    style.Descriptions = rdbdescr->GetChecked();
    style.Border = chkBorder->GetChecked();
    style.ImageBorder = spnImageborder->GetValue();
    style.ShowNames = !chkdontshowfilenames->GetChecked();
    if (chkaddHPLink->GetChecked() && !edthplink->GetText().empty()) {
        style.HomeLink = edthplink->GetText();
        style.HomeName = edthpname->GetText();
    }
    style.MakerPage = kMakerWebPage;

    std::set<std::string> taken;
    // One file's cell on Page.
    auto addFile = [&](const TFileRecord& Rec, TGalleryPage& Page) {
        const bool image = ops.IsImageFile && ops.IsImageFile(Rec.FullName);
        try {
            std::string target = Rec.FullName, link, name = Rec.Name;
            if (web) {
                // With conversion on, "photo.bmp" becomes "photo.jpg" in the output folder. GIF,
                // JPEG and non-pictures are copied under their own names.
                const bool toJPEG = convert && image && !IsWebPicture(Rec.Name);
                const std::string dest = folder + (toJPEG ? ChangeFileExt(Rec.Name, ".jpg") : Rec.Name);
                // CheckSaveName returns an empty string to stop, "1" to skip writing and keep the
                // existing file, or the name to write to.
                const std::string answer = dlgOpenDirectory ? dlgOpenDirectory->CheckSaveName(dest, "", false) : dest;
                FStopTold = answer.empty();
                if (answer.empty()) return foStop;
                // A skipped file keeps the file of that name, which the page links.
                target = answer == "1" ? dest : answer;
                if (answer != "1") {
                    if (toJPEG) {
                        TBitmap bitmap;
                        bool saved = false;
                        try {
                            saved = img.LoadGraphic(&bitmap, Rec.FullName, false) &&
                                    img.SaveBitmapToFile(&bitmap, target, false, false, quality);
                        } catch (...) {}
                        // A failed conversion reports the error and ends the run, without asking
                        // whether to go on.
                        if (!saved) {
                            if (ops.ShowSaveFileError) ops.ShowSaveFileError(target, {mbOK}, 0);
                            return foStop;
                        }
                    } else {
                        SetLastOSError(0);
                        try {
                            CopyFileTo(Rec.FullName, target);
                            if (GetFileSizeByName(Rec.FullName) != GetFileSizeByName(target)) throw Exception("size");
                        } catch (...) {
                            if (!continueAfterCopyError(Rec.FullName)) return foStop;
                            // The empty cell keeps the row the same width, so the grid stays
                            // aligned.
                            Page.AddEmptyCell();
                            return foFailed;
                        }
                    }
                }
                name = ExtractFileName(target);
                link = HtmlRelativeURL(name);
            } else {
                link = PathToFileURL(Rec.FullName);
            }
            // The thumbnail: the permanent one, else made from a GIF or JPEG, else the file image.
            std::string thumb = fileImage;
            const std::string permanent = w.PermanentThumbnail ? w.PermanentThumbnail(Rec.FullName) : std::string();
            // A thumbnail is made from the permanent thumbnail when there is one, else from a GIF
            // or JPEG target. For the web this is the copy in the output folder; for a local index
            // it is the original. Every other file shows fileImage, which may be empty.
            if (!permanent.empty() || (image && IsWebPicture(target))) {
                // Beside the images, the thumbnail goes into the picture's own folder, overwriting
                // a thumbnail of that name and linked by file URL. Otherwise it goes into the
                // output folder under a free name and is linked relatively.
                const std::string dir = besideImages ? Rec.Path : folder;
                const std::string thumbName = ThumbnailName(dir, ChangeFileExt(Rec.Name, ""), besideImages, taken);
                img.CreateThumbnailFile(permanent.empty() ? target : permanent, dir + thumbName, false, true, quality,
                                        thumbW, thumbH);
                thumb = besideImages ? PathToFileURL(dir + thumbName) : HtmlRelativeURL(thumbName);
            }
            const std::string description =
                style.Descriptions && w.Description ? w.Description(Rec.FullName) : std::string();
            Page.AddFile(link, thumb, name, description);
            return foDone;
        } catch (...) {
            Page.AddEmptyCell();
            if (AskWithAll(
                    "A problem was encountered processing one of your files.  Do you want to continue processing?",
                    mtWarning, {mbYes, mbNo, mbAll}, mrYes) == mrNo)
                return foStop;
            return foFailed;
        }
    };

    // The pages.
    size_t next = 0;
    // Each page holds up to rows × columns cells. With 7 files, 3 columns and 2 rows, page 1 takes
    // files 1 to 6. Page 2 has one row: file 7 and two empty cells. The row loop stops once no
    // files remain at the start of a row.
    for (Integer page = 1; next < files.size(); ++page) {
        TGalleryPage lines(style);
        for (Integer row = 0; row < rows && next < files.size(); ++row) {
            lines.BeginRow();
            for (Integer column = 0; column < columns; ++column) {
                // Messages are pumped before each cell so the progress form can register a cancel.
                Application->ProcessMessages();
                if (next >= files.size()) {
                    lines.AddEmptyCell();
                    continue;
                }
                const TFileRecord& rec = files[next++];
                if (!progress(Integer(next), "Creating HTML Pages", "Adding file, " + rec.Name)) return false;
                if (addFile(rec, lines) == foStop) return false;
            }
            lines.EndRow();
        }
        // The Previous link is added only from page 2 on, and Next only while files remain, so the
        // first and last pages each lack one.
        lines.Finish(page > 1 ? GalleryPageName(mainPage, page - 1) : std::string(),
                     next < files.size() ? GalleryPageName(mainPage, page + 1) : std::string());
        const std::string pageName = folder + GalleryPageName(mainPage, page);
        const std::string answer =
            dlgOpenDirectory ? dlgOpenDirectory->CheckSaveName(pageName, ".html", false) : pageName;
        FStopTold = answer.empty();
        if (answer.empty()) return false;
        // A "1" answer keeps the existing page unwritten, but the chain still links to it. A
        // failed write reports errno and ends the run.
        if (answer != "1" && !WriteFileAtomically(answer, lines.Text())) {
            if (ops.ShowSaveFileError) ops.ShowSaveFileError(answer, {mbOK}, errno);
            return false;
        }
    }

    // The progress form is closed before the final question so it does not stay on top of it.
    // TProgressCloser calls this again on exit.
    if (ops.CancellableProgress) ops.CancellableProgress(false, 0, 0, "", "");
    // The browser opens only on Yes, and only when LaunchBrowser is provided.
    if (MessageDlg("Your HTML index and its files have been saved to: \r\n" + folder +
                       "\r\n\r\nThe main HTML Index page is located at:\r\n" + folder + mainPage +
                       "\r\n\r\nWould you like to view it now?",
                   mtInformation, {mbYes, mbNo}, 0) == mrYes &&
        w.LaunchBrowser)
        w.LaunchBrowser(folder + mainPage);
    return true;
}

void TdlgHTMLWizard::EndStoppedRun() {
    if (FRunFolder.empty()) return;
    // A folder the run made and left empty goes again.
    const bool removed = FRunMadeFolder && RemoveDir(ExcludeTrailingPathDelimiter(FRunFolder));
    // When the user cancelled or was already told why the run stopped, no further message is
    // shown, though the empty folder has still been removed above.
    if (FStopTold) return;
    MessageDlg(removed ? std::string("The HTML index was not created.")
                       : "The HTML index was not completed.  What was written so far stays in " + FRunFolder,
               mtWarning, {mbOK}, 0);
}
