/*
 * Builds the password dialog and walks the user through it in stages: any change to the first box
 * enables the second, and any change to the second enables OK. OKbtnClick trims both boxes and
 * sets mrOk only when the two texts match and are not empty. A mismatch clears both boxes and
 * returns the dialog to its opening state. Two blank entries only disable OK again. Cancel closes
 * through its own modal result, mrCancel, without running any check.
 */
#include "dialogs/new_password.h"

#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"
#include "imaging/dialogs/dialog_building.h"

TdlgNewPassword::TdlgNewPassword(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] {
        SetName("dlgNewPassword");
        SetCaption("Password Dialog");
        SetBorderStyle(bsDialog);
        SetBorderIcons({});
        SetPosition(poScreenCenter);
        SetClientWidth(262);
        SetClientHeight(146);
        TDialogBuilder b(this);
        Label1 = b.Label(this, "Label1", "Enter password:", 12, 10);
        pwedit1 = b.Edit(this, "pwedit1", "", 12, 28, 238);
        Label2 = b.Label(this, "Label2", "Re-enter password:", 12, 58);
        pwEdit2 = b.Edit(this, "pwEdit2", "", 12, 76, 238);
        for (TEdit* edit : {pwedit1, pwEdit2}) {
            edit->SetMaxLength(15);
            edit->SetPasswordChar('*');
        }
        Label1->SetFocusControl(pwedit1);
        Label2->SetFocusControl(pwEdit2);
        // The second box and OK start disabled, so the user has to type into the boxes in order
        // before OK can be pressed.
        pwEdit2->SetEnabled(false);
        OKbtn = b.Button(this, "OKbtn", "OK", 94, 110, 75, 25);
        OKbtn->SetDefault(true);
        OKbtn->SetEnabled(false);
        btncancel = b.Button(this, "btncancel", "Cancel", 175, 110, 75, 25);
        btncancel->SetCancel(true);
        btncancel->SetModalResult(mrCancel);
        pwedit1->OnChange = [this](TObject* Sender) { pwedit1Change(Sender); };
        pwEdit2->OnChange = [this](TObject* Sender) { pwEdit2Change(Sender); };
        OKbtn->OnClick = [this](TObject* Sender) { OKbtnClick(Sender); };
        SetActiveControl(pwedit1);
    });
}

void TdlgNewPassword::pwedit1Change(TObject*) {
    pwEdit2->SetEnabled(true);
}

void TdlgNewPassword::pwEdit2Change(TObject*) {
    OKbtn->SetEnabled(true);
}

void TdlgNewPassword::OKbtnClick(TObject*) {
    pwedit1->SetText(Trim(pwedit1->GetText()));
    pwEdit2->SetText(Trim(pwEdit2->GetText()));
    // The comparison runs on the trimmed texts, so "abc " and "abc" count as the same password.
    if (pwedit1->GetText() != pwEdit2->GetText()) {
        MessageDlg("Passwords do not match, please re-enter", mtWarning, {mbOK}, 0);
        pwedit1->SetText("");
        pwEdit2->SetText("");
        // Disabling the second box and OK again means the user must retype both boxes in order,
        // just as when the dialog opened.
        pwEdit2->SetEnabled(false);
        OKbtn->SetEnabled(false);
        SetActiveControl(pwedit1);
        return;
    }
    // This check is reached only when both texts are equal, so an empty text here means both boxes
    // were blank or held only spaces.
    if (pwedit1->GetText().empty()) {
        MessageDlg("Please enter your password into both input boxes", mtWarning, {mbOK}, 0);
        // The second box stays enabled, so typing into it again turns OK back on.
        OKbtn->SetEnabled(false);
        return;
    }
    SetModalResult(mrOk);
}
