// The application object, the screen, the mouse and the message loop with its queue of posted
// messages.

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>

#include "framework/dialog_service.h"
#include "framework/drag.h"
#include "framework/forms.h"
#include "framework/graphics.h"
#include "framework/kept_memory.h"
#include "framework/large_blocks.h"
#include "framework/loop_timing.h"
#include "framework/message_loop.h"
#include "framework/string_list.h"
#include "framework/thread.h"
#include "framework/window_backend.h"
#include "framework/window_hooks.h"

using lumora_detail::IsLiveControl;

// ---- The one application, screen and mouse ---------------------------------------------------

const TApplicationRef Application{};
const TScreenRef Screen{};
const TMouseRef Mouse{};

namespace {

// Made on first use through Application, with no owner; the ref's operator-> below is the only
// place shown that creates it.
TApplication* gApplication = nullptr;
TScreen* gScreen = nullptr;

}  // namespace

// Every Application-> call comes through here, so the first one builds the application object and
// later ones reuse it.
TApplication* TApplicationRef::operator->() const {
    if (!gApplication) gApplication = new TApplication(nullptr);
    return gApplication;
}

TApplicationRef::operator TApplication*() const { return operator->(); }

TScreen* TScreenRef::operator->() const {
    if (!gScreen) gScreen = new TScreen(nullptr);
    return gScreen;
}

TScreenRef::operator TScreen*() const { return operator->(); }

TMouse* TMouseRef::operator->() const {
    // The mouse lives in a function-local static, so it is built on the first call and stays until
    // program exit, unlike the heap-made application and screen.
    static TMouse mouse;
    return &mouse;
}

// ---- Posted messages -------------------------------------------------------------------------

namespace {

// One queued message as PostMessage recorded it; Time is the input tick taken when it was posted,
// while the cursor position is read only when the message is taken off the queue.
struct PostedMessage {
    HWND Wnd;
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    DWORD Time;
};

// gPosted and gWakePending are only read or changed while this mutex is held, by every function
// below that touches them.
std::mutex gPostMutex;
std::deque<PostedMessage> gPosted;
// True while a wake-up has been handed to the backend and has not yet run; it lets a burst of
// posts cost one backend callback.
bool gWakePending = false;

// Takes the oldest message first, so the queue is first in, first out; on an empty queue it
// returns false and leaves m untouched.
bool PopPosted(PostedMessage& m) {
    std::lock_guard<std::mutex> lock(gPostMutex);
    if (gPosted.empty()) return false;
    m = gPosted.front();
    gPosted.pop_front();
    return true;
}

// Example: three PostMessage calls before the loop turns; the first sets the flag and hands the
// lambda to the backend, and the other two return at the flag check, so one callback delivers all
// three.
void WakeLoop() {
    {
        std::lock_guard<std::mutex> lock(gPostMutex);
        if (gWakePending) return;
        gWakePending = true;
    }
    lumora_backend::PostToLoop([] {
        {
            std::lock_guard<std::mutex> lock(gPostMutex);
            // Cleared before delivery starts, so a message posted by a handler during this
            // delivery schedules a fresh wake-up instead of finding the flag still set.
            gWakePending = false;
        }
        Application->DeliverPostedMessages();
    });
}

}  // namespace

// Always returns true and never checks the target; liveness is tested only when the message is
// delivered.
bool PostMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    {
        std::lock_guard<std::mutex> lock(gPostMutex);
        gPosted.push_back({Wnd, Msg, WParam, LParam, GetTickCountInput()});
    }
    WakeLoop();
    return true;
}

// Runs at once, bypassing the queue. Liveness is checked again after the hooks because a hook may
// destroy the target; a dead target yields 0.
LRESULT SendMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (!IsLiveControl(Wnd)) return 0;
    lumora_detail::RunCallWndProcHooks(Wnd, Msg, WParam, LParam);
    if (!IsLiveControl(Wnd)) return 0;
    return Wnd->Perform(Msg, WParam, LParam);
}

// Hands the oldest posted message to a caller pulling messages itself, with the cursor position
// read now rather than at posting time.
bool lumora_detail::TakePostedMessage(TMsg& Msg) {
    PostedMessage pm;
    if (!PopPosted(pm)) return false;
    Msg = TMsg{pm.Wnd, pm.Msg, pm.WParam, pm.LParam, pm.Time, GetMessagePos()};
    return true;
}

// A quit message has no window; delivery sets FTerminated instead of dispatching it, which ends
// Run's loop.
void PostQuitMessage(Integer ExitCode) { PostMessage(nullptr, WM_QUIT, WPARAM(ExitCode), 0); }

// Removes only the first queued entry matching both window and message, and reports whether
// anything was dropped.
bool DiscardPendingMessage(HWND Wnd, UINT Msg) {
    if (Msg == WM_CHAR || Msg == WM_SYSCHAR) {
        // Characters are made from the key being handled: drop that one.
        if (lumora_detail::InKeyDown()) {
            // The character this key would produce is flagged to be dropped instead of searching
            // the queue.
            lumora_detail::SetDiscardChar(true);
            return true;
        }
    }
    std::lock_guard<std::mutex> lock(gPostMutex);
    for (auto it = gPosted.begin(); it != gPosted.end(); ++it)
        if (it->Wnd == Wnd && it->Msg == Msg) {
            gPosted.erase(it);
            return true;
        }
    return false;
}

namespace lumora_detail {

// Queued messages for the control stay in order but are pointed at a placeholder handle, so no
// queued entry still holds the destroyed control's pointer.
void DropPostedMessagesFor(TControl* Control) {
    std::lock_guard<std::mutex> lock(gPostMutex);
    for (auto& m : gPosted)
        if (m.Wnd == Control) m.Wnd = reinterpret_cast<HWND>(uintptr_t(0x1));  // a window that is gone
}

}  // namespace lumora_detail

// ---- TApplication ----------------------------------------------------------------------------

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {
    FHintColor = clInfoBk;
    FTitle = "Lumora";
}

// A hint timer still running would call back into this object, so it is stopped here.
TApplication::~TApplication() {
    if (FHintTimer) lumora_backend::StopTimer(FHintTimer);
}

void TApplication::Initialize() { lumora_backend::EnsureBackend(); }

void TApplication::SetMainFormCandidate(TCustomForm* Form) {
    // The first form offered becomes the main form; later ones are ignored until ControlDestroyed
    // clears it.
    if (!FMainForm) FMainForm = Form;
}

void TApplication::SetTitle(const std::string& Value) { FTitle = Value; }

std::string TApplication::GetExeName() const { return lumora_backend::ExecutablePath(); }

// Shows the main form, minimizing the application first when that form's state is minimized, then
// turns the loop until a delivered WM_QUIT sets FTerminated. An exception escaping a turn is
// reported and the loop keeps going.
void TApplication::Run() {
    lumora_backend::EnsureBackend();
    FRunning = true;
    if (FMainForm && FShowMainForm) {
        if (FMainForm->GetWindowState() == wsMinimized) Minimize();
        FMainForm->SetVisible(true);
    }
    // A do-while, so at least one turn runs even if FTerminated is already set.
    do {
        try {
            HandleMessage();
        } catch (...) {
            HandleException(this);
        }
    } while (!FTerminated);
    FRunning = false;
}

void TApplication::Terminate() { PostQuitMessage(0); }

void TApplication::DeliverPostedMessages() {
    // Only what is queued now: messages posted while these run wait for the next turn.
    size_t n;
    {
        std::lock_guard<std::mutex> lock(gPostMutex);
        n = gPosted.size();
    }
    for (size_t i = 0; i < n; ++i) {
        PostedMessage pm;
        // Stops early if the queue ran dry before n messages were popped, for example because
        // TakePostedMessage took some.
        if (!PopPosted(pm)) break;
        TMsg msg{pm.Wnd, pm.Msg, pm.WParam, pm.LParam, pm.Time, GetMessagePos()};
        // A message that TakenByGetMessage claims is not dispatched here.
        if (lumora_detail::TakenByGetMessage(msg)) continue;
        DeliverPostedMessage(msg);
    }
}

// Order: GetMessage hooks, then OnMessage, which may mark the message handled; WM_QUIT ends the
// loop; anything else goes to Perform on a live target. An exception is reported with the target
// as Sender while it is still live, else the application.
void TApplication::DeliverPostedMessage(TMsg& Msg) {
    TLoopWorkScope timing(lwPosted, Msg.hwnd, Msg.message);
    bool handled = false;
    try {
        lumora_detail::RunGetMessageHooks(Msg);
        if (OnMessage) OnMessage(Msg, handled);
        if (handled) return;
        if (Msg.message == WM_QUIT) {
            FTerminated = true;
            return;
        }
        if (Msg.hwnd && IsLiveControl(Msg.hwnd)) Msg.hwnd->Perform(Msg.message, Msg.wParam, Msg.lParam);
    } catch (...) {
        HandleException(Msg.hwnd && IsLiveControl(Msg.hwnd) ? static_cast<TObject*>(Msg.hwnd) : this);
    }
}

// Drains every message TakeLeftOverMessage yields and returns true if there was at least one.
bool TApplication::DeliverLeftOverMessages() {
    bool any = false;
    TMsg msg;
    while (lumora_detail::TakeLeftOverMessage(msg)) {
        any = true;
        // Anything other than a timer or input message takes the same path as a posted message.
        if (msg.message != WM_TIMER && !lumora_detail::IsInputMessage(msg.message)) {
            DeliverPostedMessage(msg);
            continue;
        }
        // Timers and input as their own paths deliver them.
        try {
            // A timer gets only OnMessage before DeliverTimerMessage, with no GetMessage hooks;
            // input goes to DispatchInputMessage, which runs the hooks itself.
            if (msg.message == WM_TIMER) {
                bool handled = false;
                if (OnMessage) OnMessage(msg, handled);
                if (!handled) lumora_detail::DeliverTimerMessage(msg);
            } else {
                DispatchInputMessage(msg);
            }
        } catch (...) {
            HandleException(msg.hwnd && IsLiveControl(msg.hwnd) ? static_cast<TObject*>(msg.hwnd) : this);
        }
    }
    return any;
}

// One turn: left-over messages, then posted ones, then backend events without waiting. It returns
// true when any of the three had work, and HandleMessage idles only on false.
bool TApplication::ProcessMessage() {
    lumora_backend::EnsureBackend();
    bool leftOver = DeliverLeftOverMessages();
    bool any = false;
    {
        std::lock_guard<std::mutex> lock(gPostMutex);
        any = !gPosted.empty();
    }
    if (any) DeliverPostedMessages();
    any = any || leftOver;
    bool events = lumora_backend::ProcessEvents(false);
    return any || events;
}

void TApplication::ProcessMessages() {
    // At most 1000 turns, so handlers that keep posting cannot hold the caller here for ever.
    for (int guard = 0; guard < 1000 && ProcessMessage(); ++guard) {
    }
}

void TApplication::HandleMessage() {
    if (!ProcessMessage()) Idle(TMsg{});
}

namespace {

// The timer that gives kept memory back once the program has been idle a while.
Integer gTrimTimer = 0;

// Arms at most one timer, and only while a trim is due. Each period the callback looks again; if a
// trim is still due but large blocks changed less than KeptMemoryIdleMs ago, it waits another
// period, otherwise it stops itself and trims.
void ArmKeptMemoryTrim() {
    if (gTrimTimer || !KeptMemoryTrimDue()) return;
    gTrimTimer = lumora_backend::StartTimer(KeptMemoryIdleMs, [] {
        // Blocks still coming and going: another look a period later.
        if (KeptMemoryTrimDue() && LargeBlockIdleMs() < KeptMemoryIdleMs) return;
        lumora_backend::StopTimer(gTrimTimer);
        // Zeroed after stopping so a later ArmKeptMemoryTrim can start a new timer.
        gTrimTimer = 0;
        TrimKeptMemory();
    });
}

}  // namespace

// OnIdle may set done to false to ask for more idle turns; then the idle hooks, the memory trim
// and the blocking wait are skipped. The synchronize hook runs in every case, even after an
// exception.
void TApplication::IdleTurn(bool Wait) {
    bool done = true;
    TLoopWorkScope timing(lwIdle);
    try {
        if (OnIdle) OnIdle(this, done);
        if (done) DoApplicationIdle();
        if (done) ArmKeptMemoryTrim();
    } catch (...) {
        HandleException(this);
    }
    lumora_detail::RunSynchronizeHook();
    if (done && Wait && !FTerminated) {
        bool pending;
        {
            std::lock_guard<std::mutex> lock(gPostMutex);
            pending = !gPosted.empty();
        }
        // Blocks for the next backend event only when nothing is queued, so queued messages go out
        // on the next turn without waiting.
        if (!pending) lumora_backend::ProcessEvents(true);
    }
}

void TApplication::DoApplicationIdle() {
    // Iterates over a copy, so a hook that adds or removes hooks does not invalidate the loop; a
    // removal takes effect on the next idle turn.
    auto hooks = IdleHooks();
    for (auto& h : hooks) h.second();
}

std::vector<std::pair<Integer, std::function<void()>>>& TApplication::IdleHooks() {
    // One list shared by every TApplication instance, since it is a function-local static.
    static std::vector<std::pair<Integer, std::function<void()>>> v;
    return v;
}

Integer TApplication::AddIdleHook(std::function<void()> Hook) {
    // Ids start at 1 and only increase, so a removed id is not handed out again.
    static Integer next = 0;
    IdleHooks().push_back({++next, std::move(Hook)});
    return next;
}

void TApplication::RemoveIdleHook(Integer Id) {
    auto& v = IdleHooks();
    // Removes every entry with that id; an unknown id changes nothing.
    v.erase(std::remove_if(v.begin(), v.end(), [Id](const auto& e) { return e.first == Id; }), v.end());
}

// Must be called from inside a catch handler, because it rethrows the current exception to sort
// it. EAbort stays silent, std::exception is wrapped with its what() text, and anything else
// becomes "Unknown exception". The depth check allows five nested reports, so a report that itself
// fails cannot recurse without end.
void TApplication::HandleException(TObject* Sender) {
    if (FHandleExceptionDepth > 4) return;
    ++FHandleExceptionDepth;
    try {
        try {
            throw;
        } catch (EAbort&) {
        } catch (Exception& e) {
            HandleException(Sender, e);
        } catch (std::exception& e) {
            Exception ex(e.what());
            HandleException(Sender, ex);
        } catch (...) {
            Exception ex("Unknown exception");
            HandleException(Sender, ex);
        }
    } catch (...) {
        // A failing report must not take the loop down.
    }
    --FHandleExceptionDepth;
}

void TApplication::HandleException(TObject* Sender, Exception& E) {
    // Returns early so an abort passed in directly stays silent too; OnException, when set,
    // replaces the default box.
    if (dynamic_cast<EAbort*>(&E)) return;
    if (OnException)
        OnException(Sender, E);
    else
        ShowException(E);
}

void TApplication::ShowException(Exception& E) {
    std::string msg = E.Message;
    // Adds a period unless the text is empty or already ends with one: "File not found" becomes
    // "File not found.".
    if (!msg.empty() && msg.back() != '.') msg += '.';
    MessageBox(msg, FTitle, MB_OK | MB_ICONSTOP);
}

Integer TApplication::MessageBox(const std::string& Text, const std::string& Caption, UINT Flags) {
    return ::MessageBox(nullptr, Text, Caption, Flags);
}

// Losing activation hides any hint first. Top-level forms are collected before any message is
// sent, since handlers may change the screen's form list, and each is checked for liveness again;
// wParam is 1 on gain and 0 on loss.
void TApplication::SetActiveState(bool Value) {
    if (FActive == Value) return;
    FActive = Value;
    if (!Value) CancelHint();
    // Every top-level window learns that the program gained or lost the activation.
    std::vector<TCustomForm*> tops;
    for (int i = 0; i < Screen->GetCustomFormCount(); ++i) {
        TCustomForm* f = Screen->GetCustomForm(i);
        if (f->HandleAllocated() && !f->GetParent()) tops.push_back(f);
    }
    for (TCustomForm* f : tops)
        if (IsLiveControl(f)) Guard(f, [&] { SendMessage(f, WM_ACTIVATEAPP, Value ? 1 : 0, 0); });
    TNotifyEvent& e = Value ? OnActivate : OnDeactivate;
    if (e) Guard(this, [&] { e(this); });
}

// Minimizes each showing form that has a handle through the backend; Restore later applies each
// form's GetWindowState back to it.
void TApplication::Minimize() {
    if (FMinimized) return;
    FMinimized = true;
    for (int i = 0; i < Screen->GetCustomFormCount(); ++i) {
        TCustomForm* f = Screen->GetCustomForm(i);
        if (f->HandleAllocated() && f->IsShowing()) TWindowBackend::SetWindowState(f, int(wsMinimized));
    }
    if (OnMinimize) OnMinimize(this);
}

void TApplication::Restore() {
    if (!FMinimized) return;
    FMinimized = false;
    for (int i = 0; i < Screen->GetCustomFormCount(); ++i) {
        TCustomForm* f = Screen->GetCustomForm(i);
        if (f->HandleAllocated() && f->IsShowing()) TWindowBackend::SetWindowState(f, int(f->GetWindowState()));
    }
    if (OnRestore) OnRestore(this);
}

void TApplication::BringToFront() {
    TCustomForm* f = Screen->GetActiveCustomForm();
    // Prefers the active form; the main form is the fallback when there is none or it is hidden.
    if (!f || !f->IsShowing()) f = FMainForm;
    if (f && IsLiveControl(f) && f->IsShowing()) {
        TWindowBackend::ActivateWindow(f);
        lumora_detail::ActivateTopLevel(f);
    }
}

namespace {

// The stay-on-top forms that stand back while a modal dialog or question is open, so that it is
// never under one of them.
std::vector<TCustomForm*> gNormalizedTopMosts;

// Each stay-on-top form that is not itself modal and has a handle loses topmost without being
// moved, sized or activated, and is recorded for RestoreTopMosts.
void NormalizeTopMosts() {
    const UINT quiet = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    for (int i = 0; i < Screen->GetCustomFormCount(); ++i) {
        TCustomForm* f = Screen->GetCustomForm(i);
        if (f->GetFormStyle() != fsStayOnTop || f->GetFormState().Contains(fsModal) || !f->HandleAllocated()) continue;
        SetWindowPos(f, HWND_NOTOPMOST, 0, 0, 0, 0, quiet);
        gNormalizedTopMosts.push_back(f);
    }
}

void RestoreTopMosts() {
    const UINT quiet = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    // The exchange empties the record before the loop; forms destroyed or restyled since then are
    // skipped.
    for (TCustomForm* f : std::exchange(gNormalizedTopMosts, {}))
        if (lumora_detail::IsLiveControl(f) && f->GetFormStyle() == fsStayOnTop && f->HandleAllocated())
            SetWindowPos(f, HWND_TOPMOST, 0, 0, 0, 0, quiet);
}

}  // namespace

void TApplication::ModalStarted() {
    // Only the outermost modal level moves stay-on-top forms; nested ones just count, so each
    // ModalStarted needs a matching ModalFinished.
    if (++FModalLevel == 1) NormalizeTopMosts();
    if (OnModalBegin) OnModalBegin(this);
}

void TApplication::ModalFinished() {
    if (--FModalLevel == 0) RestoreTopMosts();
    if (OnModalEnd) OnModalEnd(this);
}

// Clears each reference the application and screen hold to the control: main form, active control,
// hint control and queued messages.
void TApplication::ControlDestroyed(TControl* Control) {
    if (FMainForm == Control) FMainForm = nullptr;
    // A control that had the keyboard in a window that is never activated (a floating bar's
    // edit) is not taken off the screen's record by its form.
    if (Screen && Screen->GetActiveControl() == Control) Screen->SetActiveControl(nullptr);
    if (FHintControl == Control) {
        FHintControl = nullptr;
        CancelHint();
    }
    lumora_detail::DropPostedMessagesFor(Control);
}

// ---- Help ------------------------------------------------------------------------------------

bool TApplication::HelpContext(Integer Context) { return HelpCommand(HELP_CONTEXT, LPARAM(Context)); }

bool TApplication::HelpCommand(Word Command, LPARAM Data) {
    // The context is recorded even when no handler opens help.
    if (Command == HELP_CONTEXT) FLastHelpContext = Integer(Data);
    bool callHelp = true;
    bool result = false;
    // OnHelp can clear callHelp to keep HelpHandler from running, and its result is what gets
    // returned then; other commands leave result as OnHelp set it.
    if (OnHelp) result = OnHelp(Command, Data, callHelp);
    // The contents and the search both open the contents (context 0).
    if (callHelp && HelpHandler) {
        if (Command == HELP_CONTEXT)
            result = HelpHandler(FHelpFile, Integer(Data));
        else if (Command == HELP_FINDER || Command == HELP_PARTIALKEY)
            result = HelpHandler(FHelpFile, 0);
    }
    return result;
}

// ---- Hints -----------------------------------------------------------------------------------

std::string GetShortHint(const std::string& Hint) {
    // "Save|Saves the file" gives "Save" here and "Saves the file" from GetLongHint; with no '|',
    // both return the whole string.
    auto p = Hint.find('|');
    return p == std::string::npos ? Hint : Hint.substr(0, p);
}

std::string GetLongHint(const std::string& Hint) {
    auto p = Hint.find('|');
    return p == std::string::npos ? Hint : Hint.substr(p + 1);
}

namespace {

// Walks up through the parents; the first non-empty hint wins, so a control without one inherits
// its parent's.
std::string HintOf(TControl* c) {
    for (; c; c = c->GetParent())
        if (!c->GetHint().empty()) return c->GetHint();
    return {};
}

}  // namespace

void TApplication::SetHint(const std::string& Value) {
    if (FHint == Value) return;
    FHint = Value;
    // OnHint fires only when the long hint actually changes.
    if (OnHint) Guard(this, [&] { OnHint(this); });
}

void TApplication::SetShowHint(bool Value) {
    if (FShowHint == Value) return;
    FShowHint = Value;
    if (!Value) CancelHint();
}

// The long hint is updated on every mouse message. For a new control, the short pause is used when
// a hint was just visible, so moving across a toolbar shows hints quickly after the first.
void TApplication::HintMouseMessage(TControl* Control, TMessage& Message) {
    SetHint(GetLongHint(HintOf(Control)));
    TPoint pos = MessagePoint(Message);
    if (Control == FHintControl) {
        // Moving out of the cursor rectangle a control set for its hint shows the hint again.
        if (FHintActive && !FHintCursorRect.Right) return;
        if (FHintActive && (pos.X < FHintCursorRect.Left || pos.X >= FHintCursorRect.Right ||
                            pos.Y < FHintCursorRect.Top || pos.Y >= FHintCursorRect.Bottom)) {
            HideHint();
            StartHintTimer(FHintShortPause);
        }
        return;
    }
    bool wasActive = FHintActive;
    CancelHint();
    FHintControl = Control;
    if (!FShowHint || !Control->GetShowHint() || GetShortHint(HintOf(Control)).empty()) return;
    StartHintTimer(wasActive ? FHintShortPause : FHintPause);
}

// One timer serves both the show delay and the hide timeout: when it fires it stops itself, then
// hides a visible hint or shows a pending one. A delay below 1 becomes 1.
void TApplication::StartHintTimer(Integer Delay) {
    if (FHintTimer) lumora_backend::StopTimer(FHintTimer);
    FHintTimer = lumora_backend::StartTimer(std::max(1, Delay), [this] {
        lumora_backend::StopTimer(FHintTimer);
        FHintTimer = 0;
        if (FHintActive) {
            HideHint();
        } else {
            Guard(this, [&] { ShowHintNow(); });
        }
    });
}

// By default the cursor rectangle is the client area and the hint sits 20 pixels below the mouse.
// The control can veto by returning nonzero from CM_HINTSHOW or edit info, and OnShowHint can veto
// or change it; a positive HideTimeout re-arms the timer to hide.
void TApplication::ShowHintNow() {
    TControl* c = FHintControl;
    if (!c || !IsLiveControl(c)) return;
    THintInfo info;
    info.HintControl = c;
    info.HintStr = GetShortHint(HintOf(c));
    info.HintColor = FHintColor;
    info.HideTimeout = FHintHidePause;
    info.CursorRect = c->GetClientRect();
    TPoint mouse = GetMessagePos();
    info.CursorPos = c->ScreenToClient(mouse);
    info.HintPos = {mouse.X, mouse.Y + 20};
    if (c->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) != 0) return;
    bool canShow = true;
    if (OnShowHint) OnShowHint(info.HintStr, canShow, info);
    if (!canShow || info.HintStr.empty()) return;
    FHintCursorRect = info.CursorRect;
    FVisibleHint = info.HintStr;
    FHintActive = true;
    lumora_backend::ShowHintText(info.HintStr, info.HintPos, info.HintColor);
    if (info.HideTimeout > 0) StartHintTimer(info.HideTimeout);
}

// Keeps FHintControl, so the same control can show its hint again; CancelHint also stops the timer
// and forgets the control.
void TApplication::HideHint() {
    if (!FHintActive) return;
    FHintActive = false;
    FVisibleHint.clear();
    lumora_backend::HideHintText();
}

void TApplication::CancelHint() {
    if (FHintTimer) {
        lumora_backend::StopTimer(FHintTimer);
        FHintTimer = 0;
    }
    HideHint();
    FHintControl = nullptr;
}

// Shows the hint of the control under the point at once, without the pause and without the
// ShowHint checks.
void TApplication::ActivateHint(TPoint CursorPos) {
    CancelHint();
    TControl* c = FindDragTarget(CursorPos, true);
    if (!c) return;
    FHintControl = c;
    ShowHintNow();
}

// ---- TScreen ---------------------------------------------------------------------------------

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}

// The screen owns the fonts and font list that its getters create on demand.
TScreen::~TScreen() {
    delete FFonts;
    delete FHintFont;
    delete FIconFont;
    delete FMenuFont;
}

// The index counts only forms that are TForm; an index past that count raises EListError.
TForm* TScreen::GetForm(int Index) const {
    int n = -1;
    for (TCustomForm* f : FForms)
        if (auto* form = dynamic_cast<TForm*>(f))
            if (++n == Index) return form;
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

TCustomForm* TScreen::GetCustomForm(int Index) const {
    if (Index < 0 || size_t(Index) >= FForms.size())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FForms[size_t(Index)];
}

TForm* TScreen::GetActiveForm() const { return dynamic_cast<TForm*>(FActiveForm); }

void TScreen::AddForm(TCustomForm* Form) {
    // Adding a form twice keeps a single entry.
    if (std::find(FForms.begin(), FForms.end(), Form) == FForms.end()) FForms.push_back(Form);
}

void TScreen::RemoveForm(TCustomForm* Form) {
    FForms.erase(std::remove(FForms.begin(), FForms.end(), Form), FForms.end());
    if (FActiveForm == Form) SetActiveForm(nullptr);
    // The form is taken out of the list before the active-form and active-control references to it
    // are cleared.
    if (FActiveControl && Form->ContainsControl(FActiveControl)) SetActiveControl(nullptr);
}

void TScreen::FormActivated(TCustomForm* Form) {
    auto it = std::find(FForms.begin(), FForms.end(), Form);
    // A form that has left the list is being destroyed: it never becomes the active form again.
    if (Form && it == FForms.end()) return;
    // Moving the form to the front keeps FForms ordered by activation, most recent first; a null
    // form just clears the active form.
    if (it != FForms.end()) {
        FForms.erase(it);
        FForms.insert(FForms.begin(), Form);
    }
    SetActiveForm(Form);
}

void TScreen::SetActiveForm(TCustomForm* Form) {
    if (FActiveForm == Form) return;
    FActiveForm = Form;
    if (OnActiveFormChange) Application->Guard(this, [&] { OnActiveFormChange(this); });
}

void TScreen::SetActiveControl(TWinControl* Control) {
    if (FActiveControl == Control) return;
    FActiveControl = Control;
    if (OnActiveControlChange) Application->Guard(this, [&] { OnActiveControlChange(this); });
}

void TScreen::SetCursor(TCursor Value) {
    if (FCursor == Value) return;
    FCursor = Value;
    lumora_backend::SetOverrideCursor(Value);
}

Integer TScreen::GetWidth() { return lumora_backend::PrimaryScreenRect().Width(); }
Integer TScreen::GetHeight() { return lumora_backend::PrimaryScreenRect().Height(); }

// The union of all monitor bounds; with no monitors a default TRect comes back.
TRect TScreen::GetDesktopRect() {
    TRect r;
    bool first = true;
    for (int i = 0; i < GetMonitorCount(); ++i) {
        TRect m = GetMonitor(i)->BoundsRect;
        if (first) {
            r = m;
            first = false;
        } else {
            r = {std::min(r.Left, m.Left), std::min(r.Top, m.Top), std::max(r.Right, m.Right),
                 std::max(r.Bottom, m.Bottom)};
        }
    }
    return r;
}

Integer TScreen::GetDesktopWidth() { return GetDesktopRect().Width(); }
Integer TScreen::GetDesktopHeight() { return GetDesktopRect().Height(); }

TRect TScreen::GetWorkAreaRect() { return lumora_backend::PrimaryWorkArea(); }

void TScreen::LoadMonitors() {
    // Loaded once and cached until ResetMonitors clears the list, which is what picks up a changed
    // display setup.
    if (!FMonitors.empty()) return;
    int n = lumora_backend::MonitorCount();
    int primary = lumora_backend::MonitorPrimaryIndex();
    for (int i = 0; i < n; ++i) {
        auto m = std::make_unique<TMonitor>();
        m->MonitorNum = i;
        m->BoundsRect = lumora_backend::MonitorRect(i);
        m->WorkareaRect = lumora_backend::MonitorWorkArea(i);
        m->Primary = i == primary;
        FMonitors.push_back(std::move(m));
    }
}

void TScreen::ResetMonitors() { FMonitors.clear(); }

int TScreen::GetMonitorCount() {
    LoadMonitors();
    return int(FMonitors.size());
}

TMonitor* TScreen::GetMonitor(int Index) {
    LoadMonitors();
    if (Index < 0 || size_t(Index) >= FMonitors.size())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FMonitors[size_t(Index)].get();
}

// A containing monitor wins at once; otherwise the nearest one by squared distance to its edge.
// Example: bounds 0..1920 wide and a point at X 2000 give dx 81. mdNull gives null instead, and
// mdPrimary prefers the primary monitor.
TMonitor* TScreen::MonitorFromPoint(TPoint P, TMonitorDefaultTo Default) {
    LoadMonitors();
    TMonitor* best = nullptr;
    int64_t bestDist = -1;
    for (auto& m : FMonitors) {
        const TRect& r = m->BoundsRect;
        if (PtInRect(&r, P)) return m.get();
        int64_t dx = P.X < r.Left ? r.Left - P.X : (P.X >= r.Right ? P.X - r.Right + 1 : 0);
        int64_t dy = P.Y < r.Top ? r.Top - P.Y : (P.Y >= r.Bottom ? P.Y - r.Bottom + 1 : 0);
        int64_t d = dx * dx + dy * dy;
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = m.get();
        }
    }
    if (Default == mdNull) return nullptr;
    if (Default == mdPrimary)
        for (auto& m : FMonitors)
            if (m->Primary) return m.get();
    return best;
}

TMonitor* TScreen::MonitorFromRect(const TRect& R, TMonitorDefaultTo Default) {
    LoadMonitors();
    TMonitor* best = nullptr;
    int64_t bestArea = 0;
    for (auto& m : FMonitors) {
        const TRect& b = m->BoundsRect;
        int64_t w = std::min(R.Right, b.Right) - std::max(R.Left, b.Left);
        int64_t h = std::min(R.Bottom, b.Bottom) - std::max(R.Top, b.Top);
        // The largest overlap wins, and on a tie the first monitor stays; with no overlap the
        // rectangle's centre decides through MonitorFromPoint.
        if (w > 0 && h > 0 && w * h > bestArea) {
            bestArea = w * h;
            best = m.get();
        }
    }
    if (best) return best;
    return MonitorFromPoint({(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}, Default);
}

TMonitor* TScreen::MonitorFromWindow(HWND Wnd, TMonitorDefaultTo Default) {
    TRect r;
    // When the window rectangle cannot be read, mdNull gives null and any other default looks up
    // the origin.
    if (!GetWindowRect(Wnd, r)) return Default == mdNull ? nullptr : MonitorFromPoint({0, 0}, Default);
    return MonitorFromRect(r, Default);
}

TStrings* TScreen::GetFonts() {
    // Built once from the backend's families and kept sorted.
    if (!FFonts) {
        auto* list = new TStringList();
        for (const auto& f : lumora_backend::FontFamilies()) list->Add(f);
        list->SetSorted(true);
        FFonts = list;
    }
    return FFonts;
}

TFont* TScreen::GetHintFont() {
    // Each font is created on first request and owned by the screen.
    if (!FHintFont) FHintFont = new TFont();
    return FHintFont;
}

TFont* TScreen::GetIconFont() {
    if (!FIconFont) FIconFont = new TFont();
    return FIconFont;
}

TFont* TScreen::GetMenuFont() {
    if (!FMenuFont) FMenuFont = new TFont();
    return FMenuFont;
}

// ---- TMouse ----------------------------------------------------------------------------------

TPoint TMouse::GetCursorPos() const { return lumora_backend::CursorPos(); }

void TMouse::SetCursorPos(TPoint P) { lumora_backend::SetCursorPos(P); }

HWND TMouse::GetCapture() const { return ::GetCapture(); }

void TMouse::SetCapture(HWND Value) {
    // A null value releases the capture.
    if (Value)
        ::SetCapture(Value);
    else
        ReleaseCapture();
}

// ---- The input path --------------------------------------------------------------------------

namespace {

// Set while a key is being handled; DiscardPendingMessage reads it to drop the character that key
// will produce.
bool gInKeyDown = false;

}  // namespace

namespace lumora_detail {

bool InKeyDown() { return gInKeyDown; }
void SetInKeyDown(bool Value) { gInKeyDown = Value; }

void RunSynchronizeHook() {
    // Synchronized calls run only on the main thread.
    if (IsMainThread()) CheckSynchronize(0);
}

}  // namespace lumora_detail

// Returns true when a GetMessage claim or OnMessage consumed the message before it reached
// routing.
bool TApplication::DispatchInputMessage(TMsg& Msg) {
    if (lumora_detail::TakenByGetMessage(Msg)) return true;
    bool handled = false;
    lumora_detail::RunGetMessageHooks(Msg);
    if (OnMessage) OnMessage(Msg, handled);
    if (handled) return true;
    return lumora_detail::RouteInputMessage(Msg);
}

// Returns true when the message ends here: a dead target, a nonzero answer from the key step, or a
// key that WndProc left with WParam 0. Key handlers can change WParam, which is copied back so the
// caller sees the changed key; other messages return false.
bool lumora_detail::RouteInputMessage(TMsg& Msg) {
    HWND w = Msg.hwnd;
    if (!w || !IsLiveControl(w)) return true;
    TMessage m{Msg.message, Msg.wParam, Msg.lParam, 0};
    switch (Msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_KEYUP:
    case WM_SYSKEYUP:
        // The control's own key step first (shortcuts, dialog keys), then the key itself.
        if (w->Perform(CN_BASE + Msg.message, Msg.wParam, Msg.lParam) != 0) return true;
        if (!IsLiveControl(w)) return true;
        w->WndProc(m);
        Msg.wParam = m.WParam;
        return m.WParam == 0;
    default:
        w->WndProc(m);
        return false;
    }
}
