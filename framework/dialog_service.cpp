/*
 * Routes the message boxes, input prompts, modal forms, file dialogs and beeps made here through
 * one replaceable service. Each routine builds a TDialogRequest and hands it to DialogService(),
 * which returns the override set by SetDialogService or, when none is set, a default that shows
 * forms, runs the given dialog routine and beeps through the backend. TScriptedDialogs installs
 * itself as that override and answers from a queue filled in advance, recording each request and
 * beep. Answers and in-dialog steps share that queue in order. A request that finds no answer, or
 * finds a step where an answer should be, goes to OnUnexpected.
 */
#include "framework/dialog_service.h"

#include "framework/window_backend.h"

namespace {

// Null means no override is set, and DialogService falls back to RealService.
TDialogService* gService = nullptr;

TDialogService& RealService() {
    // Made on the first call that finds no override installed.
    static TDialogService service;
    return service;
}

// Joins the names of the buttons in the set with commas, in enum order: {mbYes, mbCancel} gives
// "Yes,Cancel". names is indexed by the TMsgDlgBtn value, so its order must match the enum up to
// mbHelp.
std::string ButtonsText(TMsgDlgButtons b) {
    static const char* names[] = {"Yes",    "No",  "OK",      "Cancel",   "Abort", "Retry",
                                  "Ignore", "All", "NoToAll", "YesToAll", "Help"};
    std::string s;
    for (int i = 0; i <= int(mbHelp); ++i)
        if (b.Contains(TMsgDlgBtn(i))) s += std::string(s.empty() ? "" : ",") + names[i];
    return s;
}

}  // namespace

TDialogService* DialogService() { return gService ? gService : &RealService(); }

// Returns the previous override so the caller can put it back; passing null restores the default
// service.
TDialogService* SetDialogService(TDialogService* Service) {
    TDialogService* old = gService;
    gService = Service;
    return old;
}

// The default service ignores Request and returns whatever modal result the form ends with.
TModalResult TDialogService::ShowModal(TCustomForm* Form, const TDialogRequest& Request) { return Form->RunModal(); }

bool TDialogService::ExecuteDialog(const TDialogRequest& Request, TDialogAnswer& Answer,
                                   const std::function<bool(TDialogAnswer& Answer)>& Run) {
    // An empty Run counts as a cancelled dialog.
    return Run ? Run(Answer) : false;
}

void TDialogService::Beep(UINT Type) { lumora_backend::Beep(); }

// ---- TScriptedDialogs ------------------------------------------------------------------------

TScriptedDialogs::TScriptedDialogs() {
    // Installs itself at once and keeps the previous override so the destructor can restore it.
    FPrevious = SetDialogService(this);
    // By default an unanswered request throws, naming the caption, text and DialogClass (for
    // message boxes, the button list). If OnUnexpected is cleared or returns, Next falls back to a
    // cancel instead.
    OnUnexpected = [](const TDialogRequest& r) {
        throw EInvalidOperation("Unexpected dialog: " + r.Caption + ": " + r.Text + " [" + r.DialogClass + "]");
    };
}

TScriptedDialogs::~TScriptedDialogs() {
    // Restores the previous service only if this one is still installed, so an override installed
    // on top of it is left in place.
    if (DialogService() == this) SetDialogService(FPrevious);
}

TScriptedDialogs& TScriptedDialogs::Answer(Integer Result, std::string Value) {
    // Answers a message box, input query or plain modal form; Value is what InputQuery hands back
    // when Result is mrOk.
    FAnswers.push_back({TDialogAnswer{Result, std::move(Value), {}, 0}, nullptr, nullptr});
    return *this;
}

// For a modal form: Action runs against the shown form, and Result becomes its modal result only
// if Action set none.
TScriptedDialogs& TScriptedDialogs::AnswerForm(Integer Result, std::function<void(TCustomForm*)> Action) {
    FAnswers.push_back({TDialogAnswer{Result, {}, {}, 0}, std::move(Action), nullptr});
    return *this;
}

TScriptedDialogs& TScriptedDialogs::AnswerFiles(Integer Result, std::vector<std::string> Files, Integer FilterIndex) {
    // The first file also becomes Value, so {"a.txt","b.txt"} answers with Value "a.txt". A
    // FilterIndex of 0 keeps whatever filter the dialog already has.
    TDialogAnswer a{Result, Files.empty() ? std::string() : Files.front(), std::move(Files), FilterIndex};
    FAnswers.push_back({std::move(a), nullptr, nullptr});
    return *this;
}

TScriptedDialogs& TScriptedDialogs::AnswerDialog(Integer Result, std::function<void(TObject*)> Action) {
    // In ExecuteDialog, Action receives Request.Subject before the answer is applied.
    FAnswers.push_back({TDialogAnswer{Result, {}, {}, 0}, nullptr, std::move(Action)});
    return *this;
}

// What the steps act on while a file dialog is open.
struct TScriptedDialogs::TFileDialogState {
    const TDialogRequest& Request;
    TDialogSession* Session;
    // These refer to ExecuteDialog's locals, so the state lives only for that call; a step that
    // changes NameBox changes what a later answer with no name picks up.
    std::string& NameBox;
    Integer& Filter;
};

TScriptedDialogs& TScriptedDialogs::AddStep(std::function<void(TFileDialogState&)> Step) {
    // A step carries an empty answer, and Next refuses to hand a step out as an answer.
    FAnswers.push_back({TDialogAnswer{}, nullptr, nullptr, std::move(Step)});
    return *this;
}

TScriptedDialogs& TScriptedDialogs::OpenFolder(std::string Folder) {
    return AddStep([Folder](TFileDialogState& s) {
        // Without a session, the folder change has nothing to notify and is dropped.
        if (s.Session) s.Session->FolderChanged(Folder);
    });
}

TScriptedDialogs& TScriptedDialogs::ChooseType(Integer FilterIndex) {
    return AddStep([FilterIndex](TFileDialogState& s) {
        // Choosing the filter that is already current sends no TypeChanged.
        if (FilterIndex == s.Filter) return;
        s.Filter = FilterIndex;
        if (s.Session) s.Session->TypeChanged(FilterIndex);
    });
}

TScriptedDialogs& TScriptedDialogs::SelectFile(std::string FileName) {
    return AddStep([FileName](TFileDialogState& s) {
        // The name box changes even without a session, so a following answer with no name returns
        // this file.
        s.NameBox = FileName;
        if (s.Session) s.Session->SelectionChanged(FileName);
    });
}

TScriptedDialogs& TScriptedDialogs::InDialog(std::function<void(TObject* Dialog)> Action) {
    return AddStep([Action](TFileDialogState& s) { Action(s.Request.Subject); });
}

// Drops the queued answers and steps along with the recorded requests and beeps; the service stays
// installed.
void TScriptedDialogs::Clear() {
    FAnswers.clear();
    FRequests.clear();
    FBeeps.clear();
}

TScriptedDialogs::Entry TScriptedDialogs::Next(const TDialogRequest& Request) {
    // Every request is recorded, whether or not an answer is found for it.
    FRequests.push_back(Request);
    // A step at the front belongs to a file dialog that has not opened yet, so any other request
    // now is out of order. If OnUnexpected returns normally, the caller sees mrCancel.
    if (FAnswers.empty() || FAnswers.front().Step) {
        if (OnUnexpected) OnUnexpected(Request);
        return Entry{TDialogAnswer{mrCancel, {}, {}, 0}, nullptr, nullptr};
    }
    Entry e = std::move(FAnswers.front());
    FAnswers.pop_front();
    return e;
}

Integer TScriptedDialogs::MessageDlg(const TDialogRequest& Request) { return Next(Request).Answer.Result; }

bool TScriptedDialogs::InputQuery(const TDialogRequest& Request, std::string& Value) {
    Entry e = Next(Request);
    // Value is left untouched unless the answer is mrOk.
    if (e.Answer.Result != mrOk) return false;
    Value = e.Answer.Value;
    return true;
}

TModalResult TScriptedDialogs::ShowModal(TCustomForm* Form, const TDialogRequest& Request) {
    Entry e = Next(Request);
    // Without an action the form is never shown: only its modal result is set and returned.
    if (!e.Action) {
        Form->SetModalResult(e.Answer.Result);
        return e.Answer.Result;
    }
    Integer result = e.Answer.Result;
    auto action = e.Action;
    // The scripted result is applied only if the action left the form alive and set no modal
    // result of its own.
    return Form->RunModal([action, result](TCustomForm* f) {
        action(f);
        if (lumora_detail::IsLiveControl(f) && f->GetModalResult() == mrNone) f->SetModalResult(result);
    });
}

bool TScriptedDialogs::ExecuteDialog(const TDialogRequest& Request, TDialogAnswer& Answer,
                                     const std::function<bool(TDialogAnswer& Answer)>& Run) {
    // Plays a file dialog from the queue and never calls Run. nameBox stands in for the dialog's
    // name field, seeded with Request.Value, and filter stands in for its type list.
    TDialogSession* session = Request.Session;
    std::string nameBox = Request.Value;
    Integer filter = Request.FilterIndex;
    // FNameBox points at the innermost open dialog's name box; the outer one is saved so that a
    // dialog opened from a step can nest.
    std::string* outerNameBox = FNameBox;
    FNameBox = &nameBox;
    if (session) {
        // Session code reads and writes the scripted name box through these hooks while the dialog
        // is open.
        session->SetFileNameBox = [&nameBox](const std::string& Text) { nameBox = Text; };
        session->GetFileNameBox = [&nameBox] { return nameBox; };
        session->Shown();
    }
    // Clears the hooks, which capture the local nameBox, and restores FNameBox on every exit,
    // including an exception from OnUnexpected or a step.
    struct EndSession {
        TDialogSession* Session;
        std::string*& NameBox;
        std::string* Outer;
        ~EndSession() {
            if (Session) {
                Session->SetFileNameBox = nullptr;
                Session->GetFileNameBox = nullptr;
            }
            NameBox = Outer;
        }
    } end{session, FNameBox, outerNameBox};
    TFileDialogState state{Request, session, nameBox, filter};
    for (;;) {
        // The user's steps inside the open dialog come before the answer. Each leaves the queue
        // before it runs, so dialogs it opens take the answers after it.
        while (!FAnswers.empty() && FAnswers.front().Step) {
            auto step = std::move(FAnswers.front().Step);
            FAnswers.pop_front();
            step(state);
        }
        Entry e = Next(Request);
        // DialogAction runs before the answer's filter and name are applied.
        if (e.DialogAction) e.DialogAction(Request.Subject);
        TDialogAnswer a = e.Answer;
        // 0 means no filter was given, so the current filter is kept and no TypeChanged is sent.
        if (a.FilterIndex == 0) a.FilterIndex = filter;
        if (session && a.FilterIndex != filter) {
            filter = a.FilterIndex;
            session->TypeChanged(filter);
        }
        // No name given: the name box as it is now.
        if (a.Value.empty() && a.Files.empty()) a.Value = nameBox;
        // A single name becomes a one-file list: Value "x.txt" with no Files gives Files
        // {"x.txt"}.
        if (a.Files.empty() && !a.Value.empty()) a.Files = {a.Value};
        if (session && !a.Value.empty()) session->SelectionChanged(a.Value);
        // Any result other than mrOk cancels, but only after the session has already seen the type
        // and selection changes.
        if (a.Result != mrOk) {
            if (session) session->Closed();
            return false;
        }
        // The session refused the answer, so the dialog stays open. The loop runs the next queued
        // steps and takes the next answer, just as a user would try again.
        if (session && !session->CanClose(a)) continue;
        Answer = a;
        if (session) session->Closed();
        return true;
    }
}

// The beep is only recorded; no sound is made.
void TScriptedDialogs::Beep(UINT Type) { FBeeps.push_back(Type); }

// ---- The dialog routines ---------------------------------------------------------------------

std::string MsgDlgCaption(TMsgDlgType DlgType) {
    switch (DlgType) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    // Types without a fixed caption use the application title.
    default: return Application->GetTitle();
    }
}

void CancelModesForDialog() {
    // The control holding the mouse capture gets WM_CANCELMODE, then capture is released and any
    // hint is cancelled, before the dialog opens.
    if (GetCapture()) GetCapture()->Perform(WM_CANCELMODE);
    ReleaseCapture();
    Application->CancelHint();
}

namespace {

// Every message box: the pending modes end, the service asks.
Integer AskMessage(const std::string& Caption, const std::string& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                   TMsgDlgBtn DefaultButton, Integer HelpCtx, TPoint Position = {-1, -1}) {
    CancelModesForDialog();
    TDialogRequest r;
    // Defaults to {-1, -1} when no position is given.
    r.Position = Position;
    r.Kind = dkMessage;
    r.Caption = Caption;
    r.Text = Text;
    r.DlgType = DlgType;
    r.Buttons = Buttons;
    r.DefaultButton = DefaultButton;
    r.HelpContext = HelpCtx;
    // DialogClass carries the button list, such as "OK,Cancel", which also appears in the default
    // unexpected-dialog message.
    r.DialogClass = ButtonsText(Buttons);
    return DialogService()->MessageDlg(r);
}

// Returns the first button present in this priority order: {mbNo, mbCancel} gives mbNo, and an
// empty set gives mbOK.
TMsgDlgBtn DefaultButtonOf(TMsgDlgButtons Buttons) {
    for (TMsgDlgBtn b : {mbOK, mbYes, mbRetry, mbAbort, mbIgnore, mbAll, mbNo, mbCancel})
        if (Buttons.Contains(b)) return b;
    return mbOK;
}

}  // namespace

Integer MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer HelpCtx,
                   TMsgDlgBtn DefaultButton) {
    return AskMessage(MsgDlgCaption(DlgType), Msg, DlgType, Buttons, DefaultButton, HelpCtx);
}

Integer MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer HelpCtx) {
    return MessageDlg(Msg, DlgType, Buttons, HelpCtx, DefaultButtonOf(Buttons));
}

Integer MessageDlgPos(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer HelpCtx, Integer X,
                      Integer Y, TMsgDlgBtn DefaultButton) {
    return AskMessage(MsgDlgCaption(DlgType), Msg, DlgType, Buttons, DefaultButton, HelpCtx, {X, Y});
}

Integer MessageDlgPos(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer HelpCtx, Integer X,
                      Integer Y) {
    return MessageDlgPos(Msg, DlgType, Buttons, HelpCtx, X, Y, DefaultButtonOf(Buttons));
}

// A plain message has no type caption, so it uses the application title with an OK button only.
void ShowMessage(const std::string& Msg) { AskMessage(Application->GetTitle(), Msg, mtCustom, {mbOK}, mbOK, 0); }

void ShowMessagePos(const std::string& Msg, Integer X, Integer Y) {
    AskMessage(Application->GetTitle(), Msg, mtCustom, {mbOK}, mbOK, 0, {X, Y});
}

bool InputQuery(const std::string& ACaption, const std::string& APrompt, std::string& Value) {
    CancelModesForDialog();
    TDialogRequest r;
    r.Kind = dkInput;
    r.Caption = ACaption;
    r.Text = APrompt;
    r.Value = Value;
    r.Buttons = {mbOK, mbCancel};
    return DialogService()->InputQuery(r, Value);
}

std::string InputBox(const std::string& ACaption, const std::string& APrompt, const std::string& ADefault) {
    std::string v = ADefault;
    // On cancel the result is ADefault, whatever v holds.
    return InputQuery(ACaption, APrompt, v) ? v : ADefault;
}

Integer MessageBox(HWND Wnd, const std::string& Text, const std::string& Caption, UINT Type) {
    TMsgDlgButtons buttons;
    // The low four bits pick the buttons; any value not listed gives OK alone.
    switch (Type & 0x0F) {
    case MB_OKCANCEL: buttons = {mbOK, mbCancel}; break;
    case MB_ABORTRETRYIGNORE: buttons = {mbAbort, mbRetry, mbIgnore}; break;
    case MB_YESNOCANCEL: buttons = {mbYes, mbNo, mbCancel}; break;
    case MB_YESNO: buttons = {mbYes, mbNo}; break;
    case MB_RETRYCANCEL: buttons = {mbRetry, mbCancel}; break;
    default: buttons = {mbOK}; break;
    }
    TMsgDlgType type = mtCustom;
    // The next four bits pick the icon; any value not listed leaves mtCustom.
    switch (Type & 0xF0) {
    case MB_ICONHAND: type = mtError; break;
    case MB_ICONQUESTION: type = mtConfirmation; break;
    case MB_ICONEXCLAMATION: type = mtWarning; break;
    case MB_ICONASTERISK: type = mtInformation; break;
    default: break;
    }
    // The default button: the first, second or third in the Windows order of the set.
    std::vector<TMsgDlgBtn> order;
    for (TMsgDlgBtn b : {mbOK, mbYes, mbNo, mbAbort, mbRetry, mbIgnore, mbCancel})
        if (buttons.Contains(b)) order.push_back(b);
    size_t defIndex = (Type & MB_DEFBUTTON3) ? 2 : (Type & MB_DEFBUTTON2) ? 1 : 0;
    // MB_YESNOCANCEL with MB_DEFBUTTON2 gives order {Yes, No, Cancel} and default No.
    // MB_DEFBUTTON3 on MB_YESNO points past the end and falls back to Yes. order is never empty,
    // because buttons always holds at least one button.
    TMsgDlgBtn def = defIndex < order.size() ? order[defIndex] : order.front();
    Integer result = AskMessage(Caption, Text, type, buttons, def, 0);
    return result == mrNone ? IDCANCEL : result;  // the modal results share the ID* values
}

bool MessageBeep(UINT Type) {
    // Always reports success, whatever the service does with the beep.
    DialogService()->Beep(Type);
    return true;
}

void Beep() { MessageBeep(0); }
