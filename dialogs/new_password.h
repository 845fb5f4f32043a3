#pragma once
// The dialog that sets a new access password, "Password Dialog": the password typed twice
// (each at most 15 characters, shown as "*"). The second box opens once the first is typed in,
// OK once the second is; OK trims both and closes only when they hold the same text, which is
// not empty.

#include "framework/forms.h"

class TButton;
class TEdit;
class TLabel;

class TdlgNewPassword : public TForm {
    LUMORA_CLASS(TdlgNewPassword, TForm)
public:
    explicit TdlgNewPassword(TComponent* AOwner);

    void pwedit1Change(TObject* Sender);
    void pwEdit2Change(TObject* Sender);
    void OKbtnClick(TObject* Sender);

    TLabel* Label1 = nullptr;
    TEdit* pwedit1 = nullptr;
    TLabel* Label2 = nullptr;
    TEdit* pwEdit2 = nullptr;
    TButton* OKbtn = nullptr;
    TButton* btncancel = nullptr;
};
