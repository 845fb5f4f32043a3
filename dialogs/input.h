#pragma once
// The input form, "Input Dialog": a prompt, a one-line edit (or, for several lines, a memo), a
// check box shown on demand, OK and Cancel. It has no code of its own: its callers fill, show
// and read it (InputDialog and SpecialInputDialog below, and the password prompt, which shows
// its password picture and label).

#include <string>

#include "framework/forms.h"

class TBitBtn;
class TCheckBox;
class TEdit;
class TImage;
class TLabel;
class TMemo;
class TPanel;

class TdlgInput : public TForm {
    LUMORA_CLASS(TdlgInput, TForm)
public:
    explicit TdlgInput(TComponent* AOwner);

    TPanel* pnlFrame = nullptr;
    TLabel* lblmessage = nullptr;
    TImage* imgpassword = nullptr;
    TLabel* lblpassword = nullptr;
    TMemo* txtDescription = nullptr;
    TEdit* edtvalue = nullptr;
    TCheckBox* ChkCheckBox = nullptr;
    TBitBtn* BitBtn1 = nullptr;
    TBitBtn* BitBtn2 = nullptr;
};

// Asks for a text in the input form with Caption and Prompt. MaxLength -1 asks for several lines
// in the memo (their comma text is the answer); otherwise the edit, at most MaxLength characters
// (0: no limit), starts with Initial. OK gives the text, anything else CancelValue.
std::string InputDialog(const std::string& Caption, const std::string& Prompt, const std::string& Initial,
                        const std::string& CancelValue, Integer MaxLength);
// The same with the check box shown (CheckCaption, Checked first); Checked is its final state
// whatever the answer.
std::string SpecialInputDialog(const std::string& Caption, const std::string& Prompt, const std::string& Initial,
                               const std::string& CancelValue, Integer MaxLength, const std::string& CheckCaption,
                               bool& Checked);
