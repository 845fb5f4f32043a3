/*
 * Builds the fixed-size image attributes dialog: a group with width and height spin edits, a
 * colour-depth drop-down filled from kDepths, and OK and Cancel buttons that carry mrOk and
 * mrCancel. The form holds no image data of its own, so its opener fills the controls before
 * showing it and reads them afterwards.
 */
#include "dialogs/attributes.h"

#include "dialogs/dialog_parts.h"
#include "dialogs/image_dialogs_window.h"
#include "dialogs/warning.h"
#include "framework/comctrls.h"
#include "framework/list_controls.h"
#include "framework/std_controls.h"

TdlgAttributes::TdlgAttributes(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] {
        SetName("dlgAttributes");
        SetBorderStyle(bsDialog);
        SetBorderIcons({biSystemMenu});
        SetPosition(poScreenCenter);
        SetClientWidth(300);
        SetClientHeight(180);
        OnShow = [this](TObject* Sender) { FormShow(Sender); };

        grpDimensions = new TGroupBox(this);
        grpDimensions->SetName("grpDimensions");
        grpDimensions->SetParent(this);
        grpDimensions->SetBounds(8, 6, 284, 84);
        grpDimensions->SetCaption("Image Dimensions:");
        // Adds one labelled spin edit to the group; the label sits 4 pixels below the spin edit's
        // top, so the two line up, and rows start at Y = 20 and 50.
        auto row = [this](TSpinEdit*& S, const char* Name, const char* Caption, Integer Y) {
            AddDialogLabel(this, grpDimensions, "", Caption, TRect(12, Y + 4, 122, Y + 20));
            S = AddDialogSpinEdit(this, grpDimensions, Name, 1, 9999, 10, 1, TRect(130, Y, 210, Y + 22));
        };
        row(spnWidth, "spnWidth", "Width (pixels):", 20);
        row(spnHeight, "spnHeight", "Height (pixels):", 50);

        AddDialogLabel(this, this, "", "Colour Depth:", TRect(20, 104, 110, 120));
        cmbDepth = new TComboBox(this);
        cmbDepth->SetName("cmbDepth");
        cmbDepth->SetParent(this);
        // A drop-down list accepts only the kDepths entries, never typed text; no item is selected
        // here.
        cmbDepth->SetStyle(csDropDownList);
        cmbDepth->SetBounds(110, 100, 170, 22);
        for (const char* d : kDepths) cmbDepth->GetItems()->Add(d);

        btnok = AddDialogButton(this, this, "btnok", "OK", mrOk, TRect(110, 142, 196, 170));
        btncancel = AddDialogButton(this, this, "btncancel", "Cancel", mrCancel, TRect(202, 142, 288, 170));
    });
}

void TdlgAttributes::FormShow(TObject* Sender) {
    // Passes the image dialogs window's ShowWarningLater to AskDialogShowHint each time the form
    // is shown.
    AskDialogShowHint(this, ImageDialogsWindow().ShowWarningLater);
}
