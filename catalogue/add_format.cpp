/*
 * Turns a typed extension into a lower-case mask and builds the dialog whose list collects those
 * masks. The constructor lays out the controls inside BuildComponents and wires Add and Remove to
 * their handlers; OK and Cancel close the dialog only through their modal results, so the caller
 * reads lbxformats after it closes.
 */
#include "catalogue/add_format.h"

#include "framework/dialog_service.h"
#include "framework/list_controls.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"
#include "imaging/dialogs/dialog_building.h"

std::string CustomFormatMask(const std::string& Answer) {
    std::string mask = Trim(Answer);
    if (!mask.empty() && (mask.back() == ';' || mask.back() == ',')) mask.pop_back();
    if (mask.empty()) return {};
    // Example: " .ABC;" is trimmed to ".ABC;", loses the ";" to ".ABC", gains "*" to "*.ABC" and
    // ends as "*.abc"; "abc" becomes "*.abc".
    if (mask[0] == '.')
        mask = "*" + mask;
    else if (mask[0] != '*')
        mask = "*." + mask;
    // Results of 2 characters or fewer, such as "*." from "." or "*" alone, add nothing.
    return mask.size() > 2 ? LowerCase(mask) : std::string();
}

TdlgAddFormat::TdlgAddFormat(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] {
        SetName("dlgAddFormat");
        SetCaption("Add Custom Formats");
        SetBorderStyle(bsDialog);
        SetPosition(poScreenCenter);
        SetClientWidth(300);
        SetClientHeight(250);
        TDialogBuilder b(this);
        Label1 = b.Label(this, "Label1", "Please enter the custom formats you want to support:", 8, 8);
        lbxformats = b.Add(new TListBox(this), this, "lbxformats", 8, 28, 190, 212);
        btnadd = b.Button(this, "btnadd", "Add..", 206, 28, 86, 25);
        btnadd->OnClick = [this](TObject* S) { btnaddClick(S); };
        btnremove = b.Button(this, "btnremove", "Remove", 206, 58, 86, 25);
        btnremove->OnClick = [this](TObject* S) { btnremoveClick(S); };
        BitBtn1 = b.Add(new TBitBtn(this), this, "BitBtn1", 206, 182, 86, 25);
        BitBtn1->SetCaption("OK");
        BitBtn1->SetModalResult(mrOk);
        BitBtn1->SetDefault(true);
        BitBtn2 = b.Add(new TBitBtn(this), this, "BitBtn2", 206, 214, 86, 25);
        BitBtn2->SetCaption("Cancel");
        BitBtn2->SetModalResult(mrCancel);
        BitBtn2->SetCancel(true);
    });
}

void TdlgAddFormat::btnaddClick(TObject*) {
    std::string answer;
    // A cancelled query adds nothing, and an answer that reduces to "" is dropped without a
    // message.
    if (!InputQuery("Add Format", "Please enter the extension to add (e.g. *.abc)", answer)) return;
    const std::string mask = CustomFormatMask(answer);
    if (!mask.empty()) lbxformats->GetItems()->Add(mask);
}

void TdlgAddFormat::btnremoveClick(TObject*) {
    const Integer index = lbxformats->GetItemIndex();
    // GetItemIndex is -1 with no selection, which the range check skips.
    if (index >= 0 && index < lbxformats->GetCount()) lbxformats->GetItems()->Delete(index);
}
