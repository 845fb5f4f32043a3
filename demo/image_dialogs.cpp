// The image dialogs on a picture of their own: rotate and flip at 45 degrees (with the colour
// list and the preview), resize, image attributes, merge at 30 % with its preview, and the JPEG
// quality form. "image_dialogs --png DIR" saves them as DIR/rotate.png, resize.png,
// attributes.png, merge.png and jpeg.png; without arguments the rotate dialog is shown.

#include <cmath>
#include <string>

#include "demo/demo_start.h"
#include "dialogs/attributes.h"
#include "dialogs/colour_list.h"
#include "dialogs/image_dialogs_window.h"
#include "dialogs/jpeg_quality.h"
#include "dialogs/merge.h"
#include "dialogs/resize.h"
#include "dialogs/rotate.h"
#include "framework/comctrls.h"
#include "framework/file_utils.h"
#include "framework/list_controls.h"
#include "framework/std_controls.h"
#include "framework/timer.h"
#include "imaging/formats/imago_io.h"
#include "imaging/img_proc.h"
#include "imaging/img_view.h"

namespace {

// A picture of sky, sun and hills.
void PaintLandscape(TBitmap* b, Integer W, Integer H, bool Night) {
    // A 24-bit format lets each scan line be addressed as an array of TImgRGB pixels.
    b->SetPixelFormat(pf24bit);
    b->SetSize(W, H);
    for (Integer y = 0; y < H; ++y) {
        auto* row = static_cast<TImgRGB*>(b->ScanLine(y));
        for (Integer x = 0; x < W; ++x) {
            // The hill line lies 65 % down, plus a sine wave 25 pixels high; for H = 240 the
            // ground starts somewhere between y 131 and y 181.
            const double hill = H * 0.65 + 25 * std::sin(x / 40.0);
            // Distance from the sun's centre at (0.7 W, 0.3 H); for 320 x 240 that is (224, 72),
            // and pixels within 0.12 H (28.8) of it form the sun.
            const double sun = std::hypot(x - W * 0.7, y - H * 0.3);
            // The ground test comes first, so a pixel below the hill line is ground even if it is
            // near the sun.
            if (y > hill)
                row[x] = ImgRGB(40, Byte(Night ? 60 : 140 + y % 30), 50);
            else if (sun < H * 0.12)
                row[x] = Night ? ImgRGB(230, 230, 240) : ImgRGB(255, 220, 60);
            else
                row[x] = Night ? ImgRGB(10, 20, Byte(60 + y / 4)) : ImgRGB(Byte(90 + y / 3), Byte(150 + y / 4), 235);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = StartDemo(argc, argv, "Image dialogs");

    // The shown image the dialogs work on, as the main window would hold it.
    auto* host = new TForm(Application);
    auto* view = new TImagoView(host);
    view->SetParent(host);
    view->SetBounds(0, 0, 320, 240);
    PaintLandscape(view->GetBitmap(), 320, 240, false);
    // The bitmap was painted directly, so the view is told afterwards that its image changed.
    view->ImageChange();
    auto* proc = new TImagoProc(host);
    proc->SetAttachedImago(view);
    bool showPreview = true;
    TImageDialogsWindow& w = ImageDialogsWindow();
    w.MainView = [view] { return view; };
    w.MainProc = [proc] { return proc; };
    // Both preview callbacks share the local flag by reference, so a setting a dialog writes is
    // read back by the next call.
    w.ShowPreview = [&showPreview] { return showPreview; };
    w.SetShowPreview = [&showPreview](bool Value) { showPreview = Value; };
    w.BackgroundColour = [] { return clWhite; };
    w.ColourOfCode = [](Byte Code) {
        const TColor colours[] = {clWhite, clGray, clSilver, clYellow, clTeal, clGreen, clRed,
                                  clPurple, clNavy, clMaroon, clBlue, clFuchsia, clSilver};
        // Codes 1 to 13 take the list in order, and 14 wraps back to white.
        return colours[(Code - 1) % 13];
    };
    w.LoadImage = [](TImagoIO* IO, const std::string& FileName) {
        IO->LoadFromFile(FileName);
        // A load counts as successful when the reader did not abort.
        return !IO->GetAborting();
    };

    auto* rotate = new Tdlgrotate(Application);
    if (folder.empty()) {
        rotate->ShowModal();
        return 0;
    }
    ForceDirectories(folder);
    const std::string dir = IncludeTrailingPathDelimiter(folder);
    bool ok = true;

    uitest::ShowForm(rotate);
    rotate->edtrotate->SetText("45");
    // Picking the colour item does not by itself run the change handler, so it is called by hand
    // before the capture.
    rotate->cmbbgcolour->SetItemIndex(3);
    rotate->cmbbgcolourChange(rotate->cmbbgcolour);
    uitest::IdleTurns(2);
    ok = SaveDemoPng(rotate, dir + "rotate.png") && ok;
    rotate->Free();

    auto* resize = new TdlgResize(Application);
    uitest::ShowForm(resize);
    // A width of 160 is half of the 320-pixel picture.
    resize->spnwidth->SetValue(160);
    ok = SaveDemoPng(resize, dir + "resize.png") && ok;
    resize->Free();

    auto* attributes = new TdlgAttributes(Application);
    attributes->SetCaption("Image Attributes");
    attributes->spnWidth->SetValue(320);
    attributes->spnHeight->SetValue(240);
    attributes->cmbDepth->SetItemIndex(4);
    uitest::ShowForm(attributes);
    ok = SaveDemoPng(attributes, dir + "attributes.png") && ok;
    attributes->Free();

    // The merge's source: the same hills at night.
    const std::string night = dir + "night.png";
    {
        TBitmap b;
        PaintLandscape(&b, 320, 240, true);
        TImagoIO io(nullptr);
        io.SetAttachedBitmap(&b);
        io.SaveToFile(night);
    }
    auto* merge = new TdlgMerge(Application);
    uitest::ShowForm(merge);
    ok = merge->LoadSource(night) && ok;
    merge->TrackBar1->SetPosition(30);
    // The preview handler is run with the dialog's timer as sender, after the slider has been
    // moved to 30.
    merge->chkShowPreviewClick(merge->Timer1);
    uitest::IdleTurns(2);
    ok = SaveDemoPng(merge, dir + "merge.png") && ok;
    merge->Free();
    // The night picture is only a merge source, removed once that dialog is gone.
    DeleteFile(night);

    auto* jpeg = new TdlgJPEG(Application);
    jpeg->QualityTrack->SetPosition(75);
    uitest::ShowForm(jpeg);
    ok = SaveDemoPng(jpeg, dir + "jpeg.png") && ok;
    jpeg->Free();
    // Freeing the host form last also ends the view and processor it owns, which the window
    // callbacks point to.
    host->Free();
    return ok ? 0 : 1;
}
