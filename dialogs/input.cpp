/*
 * Builds the input form and runs it for the two prompt functions. RunInputForm picks the one-line
 * edit or the memo from MaxLength, shows the check box only when a caption is passed, and then
 * shows the form modally. It reads the answer and the check state before freeing the form, and it
 * also frees the form when an exception passes through. InputDialog and SpecialInputDialog only
 * forward to it, the latter with pointers to its check caption and state.
 */
#include "dialogs/input.h"

#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/std_controls.h"
#include "framework/string_list.h"

// The edit and the memo sit at the same spot (10, 72), and only one of them is shown at a time.
// Tab order runs from the edit (0) through the memo, the check box, OK and Cancel (4).
TdlgInput::TdlgInput(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] {
        SetName("dlgInput");
        SetCaption("Input Dialog");
        SetBorderStyle(bsDialog);
        SetBorderIcons({});
        SetPosition(poScreenCenter);
        SetClientWidth(360);
        SetClientHeight(236);

        pnlFrame = new TPanel(this);
        pnlFrame->SetName("pnlFrame");
        pnlFrame->SetCaption("");
        pnlFrame->SetParent(this);
        pnlFrame->SetBevelOuter(bvLowered);
        pnlFrame->SetBounds(8, 8, 344, 182);

        // The password picture and label start hidden, and nothing in this form's own code shows
        // them; they overlap the top of the message label's area.
        imgpassword = new TImage(this);
        imgpassword->SetName("imgpassword");
        imgpassword->SetParent(pnlFrame);
        imgpassword->SetBounds(10, 10, 32, 32);
        imgpassword->SetVisible(false);

        lblpassword = new TLabel(this);
        lblpassword->SetName("lblpassword");
        lblpassword->SetParent(pnlFrame);
        lblpassword->SetBounds(50, 10, 280, 16);
        lblpassword->GetFont()->SetStyle({fsBold});
        lblpassword->SetCaption("Please enter your password:");
        lblpassword->SetVisible(false);

        lblmessage = new TLabel(this);
        lblmessage->SetName("lblmessage");
        lblmessage->SetParent(pnlFrame);
        lblmessage->SetAutoSize(false);
        lblmessage->SetWordWrap(true);
        lblmessage->SetLayout(tlCenter);
        lblmessage->SetBounds(10, 8, 324, 56);
        lblmessage->SetCaption("");

        edtvalue = new TEdit(this);
        edtvalue->SetName("edtvalue");
        edtvalue->SetParent(pnlFrame);
        edtvalue->SetBounds(10, 72, 324, 21);
        edtvalue->SetTabOrder(0);

        // The memo is taller than the edit and stays hidden unless MaxLength is -1; it takes at
        // most 255 characters.
        txtDescription = new TMemo(this);
        txtDescription->SetName("txtDescription");
        txtDescription->SetParent(pnlFrame);
        txtDescription->SetBounds(10, 72, 324, 76);
        txtDescription->SetMaxLength(255);
        txtDescription->SetScrollBars(ssVertical);
        txtDescription->SetVisible(false);
        txtDescription->SetTabOrder(1);

        // Hidden until RunInputForm is given a check caption.
        ChkCheckBox = new TCheckBox(this);
        ChkCheckBox->SetName("ChkCheckBox");
        ChkCheckBox->SetParent(pnlFrame);
        ChkCheckBox->SetBounds(10, 156, 324, 17);
        ChkCheckBox->SetVisible(false);
        ChkCheckBox->SetTabOrder(2);

        // Default makes Enter close the form with mrOk, and Cancel on the second button makes Esc
        // close it with mrCancel.
        BitBtn1 = new TBitBtn(this);
        BitBtn1->SetName("BitBtn1");
        BitBtn1->SetParent(this);
        BitBtn1->SetCaption("OK");
        BitBtn1->SetModalResult(mrOk);
        BitBtn1->SetDefault(true);
        BitBtn1->SetBounds(174, 200, 86, 28);
        BitBtn1->SetTabOrder(3);

        BitBtn2 = new TBitBtn(this);
        BitBtn2->SetName("BitBtn2");
        BitBtn2->SetParent(this);
        BitBtn2->SetCaption("Cancel");
        BitBtn2->SetModalResult(mrCancel);
        BitBtn2->SetCancel(true);
        BitBtn2->SetBounds(266, 200, 86, 28);
        BitBtn2->SetTabOrder(4);
    });
}

namespace {

std::string RunInputForm(const std::string& Caption, const std::string& Prompt, const std::string& Initial,
                         const std::string& CancelValue, Integer MaxLength, const std::string* CheckCaption,
                         bool* Checked) {
    // The form has no owner, so RunInputForm frees it itself on both the normal and the exception
    // path.
    auto* form = new TdlgInput(nullptr);
    // The answer stays CancelValue unless ShowModal returns mrOk.
    std::string answer = CancelValue;
    try {
        form->SetCaption(Caption);
        form->lblmessage->SetCaption(Prompt);
        // The control that gets focus first; it switches to the memo in multi-line mode.
        TWinControl* first = form->edtvalue;
        // In memo mode Initial is not written anywhere, and the memo's contents are selected so
        // that typing replaces them.
        if (MaxLength == -1) {
            form->edtvalue->SetVisible(false);
            form->txtDescription->SetVisible(true);
            form->txtDescription->SelectAll();
            first = form->txtDescription;
        } else {
            // Any negative limit other than -1 becomes 0. For example, -5 gives 0, which means no
            // limit.
            form->edtvalue->SetMaxLength(MaxLength > 0 ? MaxLength : 0);
            form->edtvalue->SetText(Initial);
        }
        // SpecialInputDialog always passes both pointers together, so *Checked is valid whenever
        // CheckCaption is set.
        if (CheckCaption) {
            form->ChkCheckBox->SetCaption(*CheckCaption);
            form->ChkCheckBox->SetChecked(*Checked);
            form->ChkCheckBox->SetVisible(true);
        }
        form->SetActiveControl(first);
        // The memo's lines come back joined as comma text, and the edit's text comes back as
        // typed.
        if (form->ShowModal() == mrOk)
            answer = MaxLength == -1 ? form->txtDescription->GetLines()->GetCommaText() : form->edtvalue->GetText();
        // The check state is copied back whether the user pressed OK or cancelled.
        if (Checked) *Checked = form->ChkCheckBox->GetChecked();
    } catch (...) {
        form->Free();
        throw;
    }
    form->Free();
    return answer;
}

}  // namespace

std::string InputDialog(const std::string& Caption, const std::string& Prompt, const std::string& Initial,
                        const std::string& CancelValue, Integer MaxLength) {
    // Null pointers keep the check box hidden and leave no state to write back.
    return RunInputForm(Caption, Prompt, Initial, CancelValue, MaxLength, nullptr, nullptr);
}

std::string SpecialInputDialog(const std::string& Caption, const std::string& Prompt, const std::string& Initial,
                               const std::string& CancelValue, Integer MaxLength, const std::string& CheckCaption,
                               bool& Checked) {
    // The addresses of the caller's caption and flag let RunInputForm show the box and write the
    // final state back into Checked.
    return RunInputForm(Caption, Prompt, Initial, CancelValue, MaxLength, &CheckCaption, &Checked);
}
