// The preview of the first thumbnail sheet.

#include "dialogs/thumb_sheet.h"
#include "framework/std_controls.h"
#include "imaging/dialogs/dialog_building.h"
#include "imaging/img_view.h"

TdlgPreview::TdlgPreview(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] {
        SetName("dlgPreview");
        SetCaption("Preview");
        SetBorderStyle(bsDialog);
        SetBorderIcons({biSystemMenu});
        SetPosition(poScreenCenter);
        // Key preview lets FormKeyUp see keys before the focused control does.
        SetKeyPreview(true);
        TDialogBuilder b(this);
        imgpreview = b.Add(new TImagoView(this), this, "imgpreview", 0, 0, 200, 150);
        imgpreview->SetAlign(alClient);
        btnClose = b.Button(this, "btnClose", "Close", 0, 0, 80, 26);
        btnClose->SetAlign(alBottom);
        btnClose->SetModalResult(mrOk);
        btnClose->SetCancel(true);
    });
    // Attached after BuildComponents has created imgpreview and btnClose, which both handlers
    // read.
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnKeyUp = [this](TObject* Sender, Word& Key, TShiftState Shift) { FormKeyUp(Sender, Key, Shift); };
}

// Sizes the client area to the zoomed image plus the Close button's bar below it.
void TdlgPreview::FormShow(TObject* Sender) {
    SetClientWidth(imgpreview->GetZoomedControlWidth());
    SetClientHeight(imgpreview->GetZoomedControlHeight() + btnClose->GetHeight());
}

void TdlgPreview::FormKeyUp(TObject* Sender, Word& Key, TShiftState Shift) {
    // Escape, Space and Enter all close the form with mrOk, the same result as Close.
    if (Key == VK_ESCAPE || Key == VK_SPACE || Key == VK_RETURN) SetModalResult(mrOk);
}
