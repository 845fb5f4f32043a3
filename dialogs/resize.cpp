/*
 * Builds the resize form in code and keeps its four spin edits consistent: a change to any pixel
 * or percent value recomputes the others against the image size taken at show time, guarded by a
 * flag so that the setters' own change events do not bounce back. OK sends the chosen pixel size
 * to the main window's processing component through the callbacks of ImageDialogsWindow, each
 * checked for being set before use. FormShow must run before the spin handlers give sensible
 * numbers, since until then FWidth0 and FHeight0 are 1.
 */
#include "dialogs/resize.h"

#include <algorithm>

#include "dialogs/dialog_parts.h"
#include "dialogs/image_dialogs_window.h"
#include "framework/comctrls.h"
#include "framework/edit_controls.h"
#include "framework/math_utils.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"
#include "imaging/img_proc.h"
#include "imaging/img_view.h"

namespace {

// The same number is set on the form and passed by the Help button.
constexpr Integer kResizeHelpContext = 111;

}  // namespace

TdlgResize::TdlgResize(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] {
        SetName("dlgResize");
        SetCaption("Image Resize Dialog");
        SetBorderStyle(bsDialog);
        SetBorderIcons({biSystemMenu});
        SetPosition(poScreenCenter);
        SetClientWidth(360);
        SetClientHeight(200);
        SetHelpContext(kResizeHelpContext);
        OnShow = [this](TObject* Sender) { FormShow(Sender); };

        // Each label is 16 pixels high from (X, Y); only lbltext is stored in a field, the others
        // are not referenced again.
        auto label = [this](const char* Name, const char* Caption, Integer X, Integer Y, Integer W) {
            return AddDialogLabel(this, this, Name, Caption, TRect(X, Y, X + W, Y + 16));
        };
        lbltext = label("lbltext", "Please enter the new dimensions for this image", 12, 10, 336);
        label("lblwidth", "Width (pixels):", 12, 64, 100);
        label("lblheight", "Height (pixels):", 12, 94, 100);
        label("lblcurrent", "Current", 112, 40, 60);
        label("lblnew", "New", 180, 40, 60);
        label("lblincrease", "Increase", 260, 40, 80);
        label("lblpercw", "%", 330, 64, 16);
        label("lblperch", "%", 330, 94, 16);

        // The current-size edits are read-only; FormShow fills them from the image.
        auto edit = [this](TEdit*& E, const char* Name, Integer Y) {
            E = new TEdit(this);
            E->SetName(Name);
            E->SetParent(this);
            E->SetBounds(112, Y, 60, 22);
            E->SetReadOnly(true);
        };
        edit(edtwidth, "edtwidth", 60);
        edit(edtheight, "edtheight", 90);
        // Each spin runs from 1 to 9999; OnChange calls the given member through a
        // pointer-to-member, so one helper wires all four.
        auto spin = [this](TSpinEdit*& S, const char* Name, Integer X, Integer Y, Integer Step, Integer Start,
                           void (TdlgResize::*Handler)(TObject*)) {
            S = AddDialogSpinEdit(this, this, Name, 1, 9999, Step, Start, TRect(X, Y, X + 70, Y + 22));
            S->OnChange = [this, Handler](TObject* Sender) { (this->*Handler)(Sender); };
        };
        spin(spnwidth, "spnwidth", 180, 60, 100, 1, &TdlgResize::spnwidthChange);
        spin(Spnheight, "Spnheight", 180, 90, 100, 1, &TdlgResize::SpnheightChange);
        // Percent spins start at 100 and step by 10; the pixel spins start at 1 until FormShow
        // derives them from the percent.
        spin(spnwidthperc, "spnwidthperc", 256, 60, 10, 100, &TdlgResize::spnwidthpercChange);
        spin(spnheightperc, "spnheightperc", 256, 90, 10, 100, &TdlgResize::spnheightpercChange);

        chkMaintainAspect = new TCheckBox(this);
        chkMaintainAspect->SetName("chkMaintainAspect");
        chkMaintainAspect->SetParent(this);
        chkMaintainAspect->SetBounds(12, 124, 240, 20);
        chkMaintainAspect->SetCaption("Maintain Aspect Ratio of image");
        chkMaintainAspect->SetChecked(true);
        // Toggling the aspect box reruns the width-percent handler, so when it becomes checked the
        // height snaps to the width's percent.
        chkMaintainAspect->OnClick = [this](TObject* Sender) { spnwidthpercChange(Sender); };

        chkHighquality = new TCheckBox(this);
        chkHighquality->SetName("chkHighquality");
        chkHighquality->SetParent(this);
        chkHighquality->SetBounds(256, 124, 96, 20);
        chkHighquality->SetCaption("High Quality");
        chkHighquality->SetChecked(true);
        // As built it is hidden and checked, so btnokClick resamples with rfLanczos3.
        chkHighquality->SetVisible(false);

        btnok = AddDialogButton(this, this, "btnok", "OK", mrOk, TRect(82, 162, 168, 190));
        btnok->OnClick = [this](TObject* Sender) { btnokClick(Sender); };
        btncancel = AddDialogButton(this, this, "btncancel", "Cancel", mrCancel, TRect(174, 162, 260, 190));
        // mrNone keeps a Help click from closing the modal form.
        btnhelp = AddDialogButton(this, this, "btnhelp", "Help", mrNone, TRect(266, 162, 352, 190));
        btnhelp->OnClick = [this](TObject* Sender) { btnhelpClick(Sender); };
    });
}

// Widened to 64 bits so Pixels * 100 cannot overflow, and std::max keeps a zero size from dividing
// by zero. Example: 645 of 640 gives 64500 / 640 = 100.
Integer TdlgResize::PercentOf(Integer Pixels, Integer Size0) {
    return Integer(Int64(Pixels) * 100 / std::max(1, Size0));
}

// Example: 50 % of 640 gives 320.0, so 320; 33 % of 100 gives 33.
Integer TdlgResize::PixelsOf(Integer Percent, Integer Size0) {
    return Integer(Round(double(Size0) * Percent / 100.0));
}

template <class F>
void TdlgResize::Linked(F&& Update) {
    if (FUpdating) return;
    FUpdating = true;
    try {
        Update();
    } catch (...) {
    }
    FUpdating = false;
}

// Without a main view the sizes of the last show (or 1) stay. Rerunning the width-percent handler
// with the percent spin's value (100 on first show) sets the new size to match the current one.
void TdlgResize::FormShow(TObject* Sender) {
    const auto& view = ImageDialogsWindow().MainView;
    if (TImagoView* main = view ? view() : nullptr) {
        FWidth0 = std::max(1, main->GetBitmap()->GetWidth());
        FHeight0 = std::max(1, main->GetBitmap()->GetHeight());
    }
    edtwidth->SetText(IntToStr(FWidth0));
    edtheight->SetText(IntToStr(FHeight0));
    spnwidthpercChange(Sender);
}

// Example: image 640 x 480, width set to 320 gives 50 %; with the aspect box, height becomes 50 %
// and 240 pixels.
void TdlgResize::spnwidthChange(TObject* Sender) {
    Linked([this] {
        spnwidthperc->SetValue(PercentOf(spnwidth->GetValue(), FWidth0));
        if (!chkMaintainAspect->GetChecked()) return;
        spnheightperc->SetValue(spnwidthperc->GetValue());
        Spnheight->SetValue(PixelsOf(spnheightperc->GetValue(), FHeight0));
    });
}

// The mirror of spnwidthChange, driven by the height in pixels.
void TdlgResize::SpnheightChange(TObject* Sender) {
    Linked([this] {
        spnheightperc->SetValue(PercentOf(Spnheight->GetValue(), FHeight0));
        if (!chkMaintainAspect->GetChecked()) return;
        spnwidthperc->SetValue(spnheightperc->GetValue());
        spnwidth->SetValue(PixelsOf(spnwidthperc->GetValue(), FWidth0));
    });
}

// Example: 640 x 480 at 25 % gives 160 wide and, with the aspect box, 120 high.
void TdlgResize::spnwidthpercChange(TObject* Sender) {
    Linked([this] {
        spnwidth->SetValue(PixelsOf(spnwidthperc->GetValue(), FWidth0));
        if (!chkMaintainAspect->GetChecked()) return;
        spnheightperc->SetValue(spnwidthperc->GetValue());
        Spnheight->SetValue(PixelsOf(spnheightperc->GetValue(), FHeight0));
    });
}

void TdlgResize::spnheightpercChange(TObject* Sender) {
    Linked([this] {
        Spnheight->SetValue(PixelsOf(spnheightperc->GetValue(), FHeight0));
        if (!chkMaintainAspect->GetChecked()) return;
        spnwidthperc->SetValue(spnheightperc->GetValue());
        spnwidth->SetValue(PixelsOf(spnwidthperc->GetValue(), FWidth0));
    });
}

void TdlgResize::btnokClick(TObject* Sender) {
    const TImageDialogsWindow& w = ImageDialogsWindow();
    TImagoProc* proc = w.MainProc ? w.MainProc() : nullptr;
    // The pixels decide: 645 for a width of 640 is still 100 %.
    const Integer width = spnwidth->GetValue(), height = Spnheight->GetValue();
    if (!proc || (width == FWidth0 && height == FHeight0)) return;
    {
        // The hourglass lasts for this block: on success it goes before the status-bar progress is
        // hidden below; on failure the progress is hidden in the handler and the exception goes on
        // to the caller.
        TScreenCursor cursor(crHourGlass);
        try {
            // With the aspect box checked the height spin's value is not passed; -1 takes its
            // place, as in the rotate preview's width-only resample.
            proc->Resample(width, chkMaintainAspect->GetChecked() ? -1 : height,
                           chkHighquality->GetChecked() ? rfLanczos3 : rfNone);
            // Only a completed resample marks the file changed.
            if (w.SetFileChanged) w.SetFileChanged(true);
        } catch (...) {
            if (w.ShowStatusBarProgress) w.ShowStatusBarProgress(false, 0);
            throw;
        }
    }
    if (w.ShowStatusBarProgress) w.ShowStatusBarProgress(false, 0);
}

void TdlgResize::btnhelpClick(TObject* Sender) {
    Application->HelpContext(kResizeHelpContext);
}
