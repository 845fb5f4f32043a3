/*
 * Answers dialog requests with no user present. Each request's caption and text are written to
 * stderr. Message dialogs get a fixed answer chosen by FAnswer, and input queries are always
 * cancelled.
 */
#include "app/unattended_dialogs.h"

#include <cstdio>

Integer TUnattendedDialogs::MessageDlg(const TDialogRequest& Request) {
    std::fprintf(stderr, "lumora: %s: %s\n", Request.Caption.c_str(), Request.Text.c_str());
    // Picks the most cautious button offered: Cancel, else No, else Ok.
    if (FAnswer == uaChangeNothing) {
        if (Request.Buttons.Contains(mbCancel)) return mrCancel;
        if (Request.Buttons.Contains(mbNo)) return mrNo;
        return mrOk;
    }
    // Otherwise the default button's result; any other default gives mrOk.
    switch (Request.DefaultButton) {
        case mbYes: return mrYes;
        case mbNo: return mrNo;
        case mbCancel: return mrCancel;
        case mbAbort: return mrAbort;
        case mbRetry: return mrRetry;
        case mbIgnore: return mrIgnore;
        default: return mrOk;
    }
}

bool TUnattendedDialogs::InputQuery(const TDialogRequest& Request, std::string& Value) {
    std::fprintf(stderr, "lumora: %s: %s (cancelled)\n", Request.Caption.c_str(), Request.Text.c_str());
    // Value is left untouched; false reports a cancelled query.
    return false;
}
