#pragma once
// Answers every dialog when nobody is there to: each message is printed to standard error, input
// boxes, forms and common dialogs are cancelled. A message box takes its default button (a run
// without a user that goes on as the user usually would), or the answer that changes nothing:
// Cancel, else No, else OK (a session that is ending).

#include "framework/dialog_service.h"

enum TUnattendedAnswer { uaDefaultButton, uaChangeNothing };

class TUnattendedDialogs : public TDialogService {
public:
    explicit TUnattendedDialogs(TUnattendedAnswer Answer) : FAnswer(Answer) {}
    Integer MessageDlg(const TDialogRequest& Request) override;
    bool InputQuery(const TDialogRequest& Request, std::string& Value) override;
    TModalResult ShowModal(TCustomForm* Form, const TDialogRequest& Request) override { return mrCancel; }
    bool ExecuteDialog(const TDialogRequest& Request, TDialogAnswer& Answer,
                       const std::function<bool(TDialogAnswer& Answer)>& Run) override {
        return false;
    }
    void Beep(UINT Type) override {}

private:
    TUnattendedAnswer FAnswer;
};
