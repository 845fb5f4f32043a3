#pragma once
// The questions a benchmark's windows ask, answered at once by their default button: a benchmark
// never waits on a box that no one will see.

#include <cstdio>
#include <functional>
#include <string>

#include "framework/dialog_service.h"

namespace bench {

// Message and input boxes answered (OK where the box has it, else No; an input box cancelled);
// forms and file dialogs run as they would. With Tell, each message box is written to standard
// error: a box in the middle of a timed run is a fault of the run, not a pause in it.
class TAnsweredBoxes : public TDialogService {
public:
    explicit TAnsweredBoxes(bool Tell) : FTell(Tell), FPrevious(SetDialogService(this)) {}
    ~TAnsweredBoxes() override { SetDialogService(FPrevious); }
    TAnsweredBoxes(const TAnsweredBoxes&) = delete;
    TAnsweredBoxes& operator=(const TAnsweredBoxes&) = delete;
    Integer MessageDlg(const TDialogRequest& Request) override {
        const bool ok = Request.Buttons.Contains(mbOK);
        if (FTell) std::fprintf(stderr, "a box was answered %s: %s\n", ok ? "OK" : "No", Request.Text.c_str());
        return ok ? mrOk : mrNo;
    }
    bool InputQuery(const TDialogRequest&, std::string&) override { return false; }
    void Beep(UINT) override {}

private:
    bool FTell;
    TDialogService* FPrevious;
};

// Every message box and form answered by its default button, forms and dialogs without showing.
class TDefaultAnswers : public TAnsweredBoxes {
public:
    TDefaultAnswers() : TAnsweredBoxes(false) {}
    TModalResult ShowModal(TCustomForm*, const TDialogRequest&) override { return mrOk; }
    bool ExecuteDialog(const TDialogRequest&, TDialogAnswer&, const std::function<bool(TDialogAnswer&)>&) override {
        return false;
    }
};

}  // namespace bench
