// The thumbnail sheets' run: the sheets drawn into a bitmap (saved, or the preview's) or on the
// printer, one job a sheet.

#include <algorithm>
#include <vector>

#include "catalogue/img_functions.h"
#include "dialogs/colour_list.h"
#include "dialogs/export_window.h"
#include "dialogs/file_ops_window.h"
#include "dialogs/open_directory.h"
#include "dialogs/thumb_sheet.h"
#include "framework/comctrls.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/file_utils.h"
#include "framework/graphics.h"
#include "framework/list_controls.h"
#include "framework/printers.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"

namespace {

// The font of the names and the heading: "Arial" (Liberation Sans where Arial is not installed).
constexpr const char* kSheetFont = "Arial";

// What is undone however the run ends: the dialog enabled again, the progress form closed, a print
// job left open discarded.
struct TSheetRunGuard {
    // This is the form to re-enable. CreateThumbnails disables it just before building the guard,
    // so the guard always undoes that.
    TForm* Dialog;
    // Each step is wrapped on its own, so a failing printer abort cannot keep the progress form
    // open or the dialog disabled. The abort happens only while a job is still open, so a sheet
    // whose EndDoc already ran is untouched.
    ~TSheetRunGuard() {
        try {
            if (Printer()->GetPrinting()) Printer()->Abort();
        } catch (...) {}
        try {
            if (FileOpsWindow().CancellableProgress) FileOpsWindow().CancellableProgress(false, 0, 0, "", "");
        } catch (...) {}
        Dialog->SetEnabled(true);
    }
};

}  // namespace

// Reads every setting from both dialogs up front, disables the form and loads all file records. It
// then walks the records, starting a sheet at the next drawable file and finishing it each time
// perSheet cells are filled. The guard restores the form and ends progress and printing on every
// return, including exceptions.
bool TdlgThumbSheet::CreateThumbnails(TBitmap* Graphic, bool Preview) {
    TFileOpsWindow& ops = FileOpsWindow();
    TExportWindow& w = ExportWindow();
    const std::string programFolder = w.ProgramFolder ? w.ProgramFolder() : std::string();
    // This is the picture used for files that are not images and have no permanent thumbnail. It
    // is empty when the program folder is unknown or the file is absent, and such files then take
    // drawCell's failure path.
    const std::string fileImage = !programFolder.empty() && FileExists(programFolder + "htfile.jpg")
                                      ? programFolder + "htfile.jpg"
                                      : std::string();
    const bool save = rdbSaveSheets->GetChecked();
    const bool toPrinter = !Preview && !save;
    const std::string stem = Trim(edtsavename->GetText());
    Integer quality = 0;
    // JPEG quality is asked only for a real save to a JPEG name; otherwise 0 goes to the saver.
    if (!Preview && save && IsJPEGSheetName(stem) && w.AskJPEGQuality)
        quality = w.AskJPEGQuality("What JPEG setting would you like to use for your thumbsheets?", true);
    ResetAllStates();
    // By default saved sheets get white text on black and printed sheets black on white; a preview
    // follows whichever output is selected.
    TColor background = save ? clBlack : clWhite, text = save ? clWhite : clBlack;
    if (Options->chkcustomcolours->GetChecked()) {
        background = Options->cmbbgcolour->GetChosenColour();
        text = Options->cmbtextcolour->GetChosenColour();
    }
    const TSheetNamePosition position = Options->NamePosition();
    const std::string heading = Options->edtheader->GetText();
    const bool pageNumbers = Options->chkAddPageNumber->GetChecked();
    const Integer marginX = Options->spnHorzBorder->GetValue(), marginY = Options->spnVertBorder->GetValue();
    // perSheet follows from the grid: 6 x 4 gives 24 cells. The spin ranges keep both counts at
    // least 1.
    const Integer across = spnHorzNo->GetValue(), down = spnVertNo->GetValue(), perSheet = across * down;

    SetEnabled(false);
    TSheetRunGuard guard{this};
    // Every record is read before the first sheet is drawn.
    const Integer count = w.PrepareList ? w.PrepareList(rdbselected->GetChecked()) : 0;
    // A negative count from PrepareList is treated as zero.
    std::vector<TFileRecord> records(size_t(std::max<Integer>(0, count)));
    for (Integer k = 0; k < count; ++k)
        if (w.ListRecord) w.ListRecord(k, records[size_t(k)]);
    // This is the progress total. A preview counts only one sheet's worth, so its bar ends with
    // the first sheet.
    const Integer max = Preview ? std::min(count, perSheet) : count;
    const bool folders = w.BrowseMode && w.BrowseMode() == 3;

    TImgFunctions img(nullptr);
    TCanvas* canvas = nullptr;
    TSheetGeometry geometry;
    Integer sheet = 0, cells = 0, nameSize = 0;
    bool begun = false;

    // Sets the canvas font size as a side effect, so after FitFontSize the font is left at the
    // last size tried. That is why the chosen size is set again before drawing.
    auto fits = [&](const std::string& Text, Integer Size, Integer Width, Integer Height) {
        canvas->GetFont()->SetSize(Size);
        return canvas->TextWidth(Text) <= Width && canvas->TextHeight(Text) <= Height;
    };
    auto writeText = [&](const std::string& Text, const TRect& Box) {
        canvas->GetBrush()->SetStyle(bsSolid);
        canvas->GetBrush()->SetColor(background);
        canvas->GetFont()->SetColor(text);
        // The text is centred horizontally in Box and aligned to its top, drawn on a solid brush
        // of the background colour.
        canvas->TextOut(Box.Left + (Box.Right - Box.Left - canvas->TextWidth(Text)) / 2, Box.Top, Text);
    };
    auto beginSheet = [&] {
        // Sheets are numbered from 1 for both the heading and the file name.
        ++sheet;
        cells = 0;
        Integer width = save ? spnhorzres->GetValue() : Printer()->GetPageWidth();
        Integer height = save ? Spnvertres->GetValue() : Printer()->GetPageHeight();
        // For a preview the page or resolution size is replaced by its shrunk size, so every later
        // measure, the grid included, is in preview pixels.
        if (Preview) PreviewSize(width, height, Screen->GetWidth(), Screen->GetHeight(), width, height);
        if (toPrinter) {
            // The job is named after the sheet's heading (a PDF file takes its name from it).
            const std::string title = SheetHeading(heading, pageNumbers, sheet);
            // An empty heading without page numbers would give an empty job title, so a numbered
            // title is used instead.
            Printer()->SetTitle(title.empty() ? "Thumbnail sheet " + std::to_string(sheet) : title);
            // Each sheet is its own print job, which finishSheet ends.
            Printer()->BeginDoc();
            canvas = Printer()->GetCanvas();
        } else {
            // Graphic is reused for every saved sheet; resizing and refilling it wipes the
            // previous sheet after that sheet was saved.
            Graphic->SetPixelFormat(pf24bit);
            Graphic->SetSize(width, height);
            canvas = Graphic->GetCanvas();
        }
        canvas->GetBrush()->SetStyle(bsSolid);
        canvas->GetBrush()->SetColor(background);
        canvas->FillRect(TRect{0, 0, width, height});
        canvas->GetFont()->SetName(kSheetFont);
        geometry = SheetGeometry(width, height, marginX, marginY);
        const std::string title = SheetHeading(heading, pageNumbers, sheet);
        // With no heading nothing is drawn, but the geometry still reserves the band, so the grid
        // stays in the same place.
        if (title.empty()) return;
        const TRect band{geometry.Grid.Left, geometry.Grid.Top - geometry.HeadingHeight, geometry.Grid.Right,
                         geometry.Grid.Top};
        // The heading gets the largest size from 32 down to 8 that fits the band in both width and
        // height.
        canvas->GetFont()->SetSize(FitFontSize(
            [&](Integer Size) { return fits(title, Size, band.Right - band.Left, band.Bottom - band.Top); }));
        writeText(title, band);
    };
    // Draws a file into the next cell; false when the user stops at its failure.
    auto drawCell = [&](const TFileRecord& Rec) {
        // cells counts within the current sheet, so each sheet starts again at its top-left cell.
        const TSheetCell cell = SheetCell(geometry.Grid, cells, across, down, position);
        const Integer boxW = cell.Image.Right - cell.Image.Left, boxH = cell.Image.Bottom - cell.Image.Top;
        try {
            std::string source = w.PermanentThumbnail ? w.PermanentThumbnail(Rec.FullName) : std::string();
            // Sources are tried in order: the main window's permanent thumbnail, then the file
            // itself for images, then the generic picture.
            if (source.empty()) source = Rec.FileType == lmImage ? Rec.FullName : fileImage;
            TBitmap picture;
            // Every way of ending up without a picture becomes one exception, so all of them reach
            // the same question below.
            if (source.empty() || boxW < 1 || boxH < 1 || !img.LoadThumbnail(&picture, source, false, true, boxW, boxH))
                throw Exception("no picture");
            // The picture is centred in the image box by halving the spare space on each axis.
            const Integer x = cell.Image.Left + (boxW - picture.GetWidth()) / 2;
            const Integer y = cell.Image.Top + (boxH - picture.GetHeight()) / 2;
            // On the printer the bitmap goes through DrawBitmapStretched into a rectangle of its
            // own size; on a bitmap canvas a plain Draw is used.
            if (toPrinter)
                TImgFunctions::DrawBitmapStretched(canvas, TRect{x, y, x + picture.GetWidth(), y + picture.GetHeight()},
                                                   &picture);
            else
                canvas->Draw(x, y, &picture);
            if (position != snNone) {
                const Integer stripW = cell.Name.Right - cell.Name.Left, stripH = cell.Name.Bottom - cell.Name.Top;
                // The name size is fitted once per run, at the first cell drawn, against a
                // 30-character sample built by repeating the source path. Every cell's strip has
                // the same size, so all names on all sheets share it.
                if (nameSize == 0) {
                    const std::string sample = (source + source + source).substr(0, 30);
                    nameSize = FitFontSize([&](Integer Size) { return fits(sample, Size, stripW, stripH); });
                }
                canvas->GetFont()->SetSize(nameSize);
                // Names too wide for their strip are cut and end in "..".
                writeText(ShortenToWidth(Rec.Name, stripW, [&](const std::string& T) { return canvas->TextWidth(T); }),
                          cell.Name);
            }
            return true;
        } catch (...) {
            // Any answer other than No keeps the run going, and this slot still counts as used; No
            // stops the run.
            return AskWithAll(
                       "An error was encountered whilst processing one of your thumbnails.  The file may be "
                       "missing or corrupt.  Do you want to ignore this error and continue processing?",
                       mtWarning, {mbYes, mbNo, mbAll}, mrYes) != mrNo;
        }
    };
    // Saves or prints the sheet; false when the run is to stop.
    auto finishSheet = [&] {
        // Cleared first, so the next drawable file starts a new sheet whatever happens below.
        begun = false;
        // A preview's sheet stays in Graphic for the caller.
        if (Preview) return true;
        if (save) {
            const std::string name = SheetFileName(stem, sheet);
            // An answer of "1" returns true without saving, an empty answer stops the run, and any
            // other answer is the name saved under. Without dlgOpenDirectory the computed name is
            // used as it is.
            const std::string answer = dlgOpenDirectory ? dlgOpenDirectory->CheckSaveName(name, ".jpg", false) : name;
            if (answer == "1") return true;
            if (answer.empty()) return false;
            // A failed save reports the error and stops the remaining sheets.
            if (!img.SaveBitmapToFile(Graphic, answer, false, false, quality)) {
                if (ops.ShowSaveFileError) ops.ShowSaveFileError(answer, {mbOK}, 0);
                return false;
            }
            return true;
        }
        try {
            // EndDoc sends this sheet's job. If it throws, the run stops, and the guard aborts any
            // job still open.
            Printer()->EndDoc();
            return true;
        } catch (...) {
            MessageDlg("An error was encountered printing your Thumbsheets!", mtWarning, {mbOK}, 0);
            return false;
        }
    };

    for (Integer k = 0; k < count; ++k) {
        // Lets pending messages through between files, including input to the progress form.
        Application->ProcessMessages();
        const TFileRecord& rec = records[size_t(k)];
        // The position is capped at max, so a preview never shows more than its total. A false
        // answer from the progress form stops the run.
        if (ops.CancellableProgress && !ops.CancellableProgress(true, std::min(k + 1, max), max, "Creating Thumbsheets",
                                                                "Processing file, " + rec.Name))
            return false;
        if (rec.FullName.empty()) continue;
        // Because the search starts at position 1, a match at the very first character is not
        // skipped.
        if (folders && UpperCase(rec.Name).find("_THB.", 1) != std::string::npos) continue;
        if (chkImagesOnly->GetChecked() && rec.FileType != lmImage) continue;
        // A sheet is begun only when a file is about to be drawn, so files that are skipped never
        // produce an empty sheet.
        if (!begun) {
            beginSheet();
            begun = true;
        }
        if (!drawCell(rec)) return false;
        // A full sheet is finished at once; a preview returns true right there, with that sheet in
        // Graphic.
        if (++cells == perSheet) {
            if (!finishSheet()) return false;
            if (Preview) return true;
        }
    }
    // The last, partly filled sheet is finished after the loop.
    if (begun && !finishSheet()) return false;
    // A preview that drew nothing returns false, so no empty preview is shown. A real run returns
    // true even when it made no sheets.
    return !Preview || sheet > 0;
}
