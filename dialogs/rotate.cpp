/*
 * Builds the transform form in code, with its own view and processing component that hold a small
 * preview copy of the main image. The preview works through undo: chkPreviewClick loads and
 * shrinks a copy and saves it as the undo state, and each later change undoes back to it and saves
 * again before applying the chosen rotation or flip, so effects never stack. OK applies the same
 * operation to the main window's processing component, through the optional callbacks of
 * ImageDialogsWindow.
 */
#include "dialogs/rotate.h"

#include <algorithm>

#include "dialogs/colour_list.h"
#include "dialogs/dialog_parts.h"
#include "dialogs/image_dialogs_window.h"
#include "framework/comctrls.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"
#include "imaging/img_proc.h"
#include "imaging/img_view.h"

namespace {

constexpr Integer kRotateHelpContext = 21;

}  // namespace

Tdlgrotate::Tdlgrotate(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] {
        SetName("dlgrotate");
        SetCaption("Transform Image");
        SetBorderStyle(bsDialog);
        SetBorderIcons({biSystemMenu});
        SetPosition(poScreenCenter);
        SetClientWidth(460);
        SetClientHeight(250);
        SetHelpContext(kRotateHelpContext);
        OnShow = [this](TObject* Sender) { FormShow(Sender); };

        lbltext = AddDialogLabel(this, this, "lbltext", "How would you like to transform this image?",
                                 TRect(12, 10, 232, 26));

        auto radio = [this](TRadioButton*& R, const char* Name, const char* Caption, Integer Y) {
            R = new TRadioButton(this);
            R->SetName(Name);
            R->SetParent(this);
            R->SetBounds(12, Y, 110, 20);
            R->SetCaption(Caption);
            R->OnClick = [this](TObject* Sender) { rdbrotateClick(Sender); };
        };
        radio(rdbrotate, "rdbrotate", "Rotate it", 40);
        radio(rdbFlipHorz, "rdbFlipHorz", "Flip it horizontally", 100);
        radio(rdbFlipVert, "rdbFlipVert", "Flip it vertically", 126);
        rdbFlipHorz->SetWidth(200);
        rdbFlipVert->SetWidth(200);

        // The angle spin runs from -360 to 360 in steps of 90, starting at 90.
        edtrotate = AddDialogSpinEdit(this, this, "edtrotate", -360, 360, 90, 90, TRect(110, 38, 160, 60));
        edtrotate->SetMaxLength(3);
        Label2 = AddDialogLabel(this, this, "Label2", "degrees clockwise", TRect(164, 42, 276, 58));
        // Clicking the "degrees clockwise" label acts like an angle change, which selects Rotate.
        Label2->OnClick = [this](TObject* Sender) { edtrotateChange(Sender); };
        Label3 = AddDialogLabel(this, this, "Label3", "Background colour:", TRect(30, 70, 130, 86));
        // The colour label and list start hidden; rdbrotateClick shows them for angles that are
        // not a multiple of 90.
        Label3->SetVisible(false);

        cmbbgcolour = new TColourList(this);
        cmbbgcolour->SetName("cmbbgcolour");
        cmbbgcolour->SetParent(this);
        cmbbgcolour->SetBounds(134, 66, 96, 22);
        cmbbgcolour->SetVisible(false);
        cmbbgcolour->OnChange = [this](TObject* Sender) { cmbbgcolourChange(Sender); };

        GroupBox1 = new TGroupBox(this);
        GroupBox1->SetName("GroupBox1");
        GroupBox1->SetParent(this);
        GroupBox1->SetBounds(284, 8, 166, 190);
        GroupBox1->SetCaption("Preview");

        ImagoView1 = new TImagoView(this);
        ImagoView1->SetName("ImagoView1");
        ImagoView1->SetParent(GroupBox1);
        ImagoView1->SetBounds(8, 18, 150, 136);
        ImagoView1->SetAutoFit(true);

        ImagoProc1 = new TImagoProc(this);
        ImagoProc1->SetName("ImagoProc1");
        // ImagoProc1 works on ImagoView1's image, so the preview never touches the main image.
        ImagoProc1->SetAttachedImago(ImagoView1);

        chkPreview = new TCheckBox(this);
        chkPreview->SetName("chkPreview");
        chkPreview->SetParent(GroupBox1);
        chkPreview->SetBounds(8, 160, 150, 20);
        chkPreview->SetCaption("Show Preview");
        chkPreview->OnClick = [this](TObject* Sender) { chkPreviewClick(Sender); };

        btnok = AddDialogButton(this, this, "btnok", "OK", mrOk, TRect(180, 212, 266, 240));
        btnok->OnClick = [this](TObject* Sender) { btnokClick(Sender); };
        btncancel = AddDialogButton(this, this, "btncancel", "Cancel", mrCancel, TRect(272, 212, 358, 240));
        btnhelp = AddDialogButton(this, this, "btnhelp", "Help", mrNone, TRect(364, 212, 450, 240));
        btnhelp->OnClick = [this](TObject* Sender) { btnhelpClick(Sender); };

        rdbrotate->SetChecked(true);
        // Attached only after every control exists, since edtrotateChange reads the radio buttons,
        // the colour list and the preview.
        edtrotate->OnChange = [this](TObject* Sender) { edtrotateChange(Sender); };
    });
}

Integer Tdlgrotate::Angle() {
    // Example: "  45 " gives 45, "720" gives 360, "abc" gives 0.
    return std::clamp(StrToIntDef(Trim(edtrotate->GetText()), 0), Integer(-360), Integer(360));
}

void Tdlgrotate::FormShow(TObject* Sender) {
    const auto& preview = ImageDialogsWindow().ShowPreview;
    const bool on = preview && preview();
    // chkPreviewClick must run on each show: called directly when the box already matches the
    // stored setting, otherwise through the OnClick that SetChecked fires.
    if (chkPreview->GetChecked() == on)
        chkPreviewClick(chkPreview);
    else
        chkPreview->SetChecked(on);
}

// Stores the setting in the main window, then clears the preview or loads a copy of the main
// bitmap. A copy wider than the view is resampled to the view's width with the height left to the
// processor (a 1600-wide image in a 150-wide view becomes 150 wide); that copy is saved as the
// undo state every preview change restarts from.
void Tdlgrotate::chkPreviewClick(TObject* Sender) {
    const TImageDialogsWindow& w = ImageDialogsWindow();
    const bool on = chkPreview->GetChecked();
    if (w.SetShowPreview) w.SetShowPreview(on);
    if (!on) {
        ImagoView1->ClearImage();
        return;
    }
    TImagoView* main = w.MainView ? w.MainView() : nullptr;
    if (!main) return;
    TBitmap* source = main->GetBitmap();
    const Integer width = std::max(1, ImagoView1->GetClientWidth());
    ImagoView1->Assign(source);
    if (source->GetWidth() > width) ImagoProc1->Resample(width, -1, rfNone);
    ImagoProc1->SaveUndo();
    ImagoView1->ZoomToFit();
    // Draws the current choice on the fresh copy.
    rdbrotateClick(rdbrotate);
}

void Tdlgrotate::RestorePreview() {
    ImagoProc1->Undo();
    ImagoProc1->SaveUndo();
}

// Example: 45 degrees clockwise turns the restored copy by RotationFor(45) = 315, with colour 0
// behind it when the list is hidden.
void Tdlgrotate::PreviewRotation() {
    ImagoProc1->SetBackground(cmbbgcolour->GetVisible() ? cmbbgcolour->GetChosenColour() : TColor(0));
    RestorePreview();
    ImagoProc1->Rotate(RotationFor(Angle()), true);
    ImagoView1->ZoomToFit();
}

void Tdlgrotate::rdbrotateClick(TObject* Sender) {
    const bool shown = ColourListShown(rdbrotate->GetChecked(), Angle());
    Label3->SetVisible(shown);
    cmbbgcolour->SetVisible(shown);
    // CanUndo is false until chkPreviewClick has saved a copy, so without a loaded preview only
    // the colour list's visibility changes.
    if (!chkPreview->GetChecked() || !ImagoProc1->CanUndo()) return;
    if (rdbrotate->GetChecked()) {
        PreviewRotation();
    } else {
        RestorePreview();
        // 0 flips horizontally and 1 vertically, following the chosen radio button.
        ImagoProc1->Flip(rdbFlipHorz->GetChecked() ? 0 : 1);
        ImagoView1->ZoomToFit();
    }
}

void Tdlgrotate::edtrotateChange(TObject* Sender) {
    // Any angle change selects Rotate, so typing an angle while a flip is chosen switches to
    // rotation.
    if (!rdbrotate->GetChecked()) rdbrotate->SetChecked(true);
    rdbrotateClick(rdbrotate);
}

void Tdlgrotate::cmbbgcolourChange(TObject* Sender) {
    const auto& background = ImageDialogsWindow().BackgroundColour;
    cmbbgcolour->PickColour(background ? background() : clWhite);
    // Redraws the rotation with the new colour only when a preview copy is loaded.
    if (chkPreview->GetChecked() && ImagoProc1->CanUndo()) PreviewRotation();
}

void Tdlgrotate::btnokClick(TObject* Sender) {
    const TImageDialogsWindow& w = ImageDialogsWindow();
    TImagoProc* proc = w.MainProc ? w.MainProc() : nullptr;
    if (!proc) return;
    const bool rotate = rdbrotate->GetChecked();
    const Integer angle = Angle();
    // A whole turn changes nothing.
    if (rotate && angle % 360 == 0) return;
    {
        // As in the resize form: the hourglass lasts for this block and a failure hides the
        // progress before rethrowing.
        TScreenCursor cursor(crHourGlass);
        try {
            if (rotate) {
                // The chosen colour is set only for this rotation and afterwards reset to the main
                // window's background colour when that callback exists. Example: 90 clockwise
                // turns by RotationFor(90) = 270.
                if (cmbbgcolour->GetVisible()) proc->SetBackground(cmbbgcolour->GetChosenColour());
                proc->Rotate(RotationFor(angle), true);
                if (w.BackgroundColour) proc->SetBackground(w.BackgroundColour());
            } else {
                proc->Flip(rdbFlipHorz->GetChecked() ? 0 : 1);
            }
            // Only a completed transform marks the file changed.
            if (w.SetFileChanged) w.SetFileChanged(true);
        } catch (...) {
            if (w.ShowStatusBarProgress) w.ShowStatusBarProgress(false, 0);
            throw;
        }
    }
    if (w.ShowStatusBarProgress) w.ShowStatusBarProgress(false, 0);
}

void Tdlgrotate::btnhelpClick(TObject* Sender) {
    Application->HelpContext(kRotateHelpContext);
}
