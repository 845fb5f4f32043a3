// The thumbnail sheets' options: heading, colours, the names' place and the page margins.

#include "dialogs/colour_list.h"
#include "dialogs/image_dialogs_window.h"
#include "dialogs/thumb_sheet.h"
#include "framework/comctrls.h"
#include "framework/edit_controls.h"
#include "framework/list_controls.h"
#include "framework/std_controls.h"
#include "imaging/dialogs/dialog_building.h"

namespace {

constexpr Integer kThumbSheetOptionsHelpContext = 138;

}  // namespace

// Builds the options form with its defaults: heading "Lumora Thumbnails" with page numbers on,
// custom colours off, names on top, and 3% margins. CreateThumbnails reads these controls
// directly, so changes last from one showing to the next for as long as the main dialog keeps this
// form.
TdlgThumbSheetOptions::TdlgThumbSheetOptions(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] {
        SetName("dlgThumbSheetOptions");
        SetCaption("Thumbnail Sheet Options");
        SetBorderStyle(bsDialog);
        SetBorderIcons({biSystemMenu});
        SetPosition(poScreenCenter);
        SetHelpContext(kThumbSheetOptionsHelpContext);
        SetClientWidth(380);
        SetClientHeight(270);
        TDialogBuilder b(this);
        b.Label(this, "", "Heading:", 10, 13);
        edtheader = b.Edit(this, "edtheader", "Lumora Thumbnails", 90, 10, 280);
        chkAddPageNumber = b.Add(new TCheckBox(this), this, "chkAddPageNumber", 10, 38, 360, 20);
        chkAddPageNumber->SetCaption("Append the page number to the heading");
        chkAddPageNumber->SetChecked(true);
        chkcustomcolours = b.Add(new TCheckBox(this), this, "chkcustomcolours", 10, 66, 200, 20);
        chkcustomcolours->SetCaption("Use Custom Colours:");
        chkcustomcolours->OnClick = [this](TObject* Sender) { chkcustomcoloursClick(Sender); };
        b.Label(this, "", "Background:", 30, 93);
        cmbbgcolour = b.Add(new TColourList(this), this, "cmbbgcolour", 120, 90, 100, 22);
        cmbbgcolour->SetChosenColour(clBlack);
        b.Label(this, "", "Text:", 30, 121);
        cmbtextcolour = b.Add(new TColourList(this), this, "cmbtextcolour", 120, 118, 100, 22);
        // Both colour lists share one handler, which acts on whichever list sent the change.
        for (TColourList* list : {cmbbgcolour, cmbtextcolour})
            list->OnChange = [this](TObject* Sender) { cmbtextcolourChange(Sender); };
        b.Label(this, "", "Filename Position:", 10, 153);
        cmbFileNamePosition = b.List(this, "cmbFileNamePosition", 120, 150, 100, {"Top", "Bottom", "None"});
        // The item order has to match NamePosition's index mapping: 0 Top, 1 Bottom, 2 None.
        cmbFileNamePosition->SetItemIndex(0);
        b.Label(this, "", "Page Margins:", 10, 185);
        b.Label(this, "", "Horizontal:", 30, 207);
        spnHorzBorder = b.Add(new TSpinEdit(this), this, "spnHorzBorder", 110, 204, 50, 22);
        b.Label(this, "", "Vertical:", 180, 207);
        spnVertBorder = b.Add(new TSpinEdit(this), this, "spnVertBorder", 250, 204, 50, 22);
        // The margins are percentages of the sheet's size on each axis, so 3 on a 1024-wide sheet
        // gives 30 pixels at the left and at the right.
        for (TSpinEdit* s : {spnHorzBorder, spnVertBorder}) {
            s->SetMinValue(1);
            s->SetMaxValue(20);
            s->SetValue(3);
        }
        btnHelp = b.Add(new TBitBtn(this), this, "btnHelp", 10, 238, 70, 26);
        btnHelp->SetKind(bkHelp);
        btnHelp->OnClick = [this](TObject* Sender) { HelpClick(Sender); };
        btnPreview = b.Button(this, "btnPreview", "Preview..", 200, 238, 80, 26);
        btnPreview->OnClick = [this](TObject* Sender) { btnPreviewClick(Sender); };
        btnClose = b.Add(new TBitBtn(this), this, "btnClose", 290, 238, 80, 26);
        btnClose->SetKind(bkClose);
        // Close ends the modal loop with mrOk; nothing is checked or copied on closing.
        btnClose->SetModalResult(mrOk);
        // Applies the checkbox's initial unchecked state, so both colour lists start disabled.
        chkcustomcoloursClick(nullptr);
    });
}

void TdlgThumbSheetOptions::chkcustomcoloursClick(TObject* Sender) {
    cmbbgcolour->SetEnabled(chkcustomcolours->GetChecked());
    cmbtextcolour->SetEnabled(chkcustomcolours->GetChecked());
}

void TdlgThumbSheetOptions::cmbtextcolourChange(TObject* Sender) {
    // A Sender that is null or not a colour list does nothing.
    auto* list = dynamic_cast<TColourList*>(Sender);
    if (!list) return;
    const auto& background = ImageDialogsWindow().BackgroundColour;
    // The colour the main window reports as its background is passed on, with black used when no
    // answer is installed.
    list->PickColour(background ? background() : clBlack);
}

void TdlgThumbSheetOptions::btnPreviewClick(TObject* Sender) {
    // Without an installed OnPreview the button does nothing.
    if (OnPreview) OnPreview();
}

void TdlgThumbSheetOptions::HelpClick(TObject* Sender) {
    Application->HelpContext(kThumbSheetOptionsHelpContext);
}

TSheetNamePosition TdlgThumbSheetOptions::NamePosition() const {
    // Any other index, including -1 for no selection, falls back to snTop.
    switch (cmbFileNamePosition->GetItemIndex()) {
        case 1: return snBottom;
        case 2: return snNone;
        default: return snTop;
    }
}
