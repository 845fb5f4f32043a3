#pragma once
// The file-scope chooser, "Confirm": whether a change goes to the current file only (OK), to all
// selected files (All) or to none (Cancel). It has no code of its own: the description commands
// show it and read its answer.

#include "framework/forms.h"

class TBitBtn;
class TLabel;

class TdlgConfirmChangeFiles : public TForm {
    LUMORA_CLASS(TdlgConfirmChangeFiles, TForm)
public:
    explicit TdlgConfirmChangeFiles(TComponent* AOwner);

    TLabel* Label1 = nullptr;
    TBitBtn* btnCurrent = nullptr;  // "&Only the Current File", mrOk
    TBitBtn* btnAll = nullptr;      // "&All Selected Files", mrAll
    TBitBtn* btnCancel = nullptr;   // Cancel, mrCancel
};
