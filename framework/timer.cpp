/*
 * Runs timers on the backend's timer service. A TTimer holds at most one backend timer (FId, 0
 * when none): every change of Enabled or Interval, and the end of loading, goes through
 * UpdateTimer, which stops the old timer and starts a new one only when it may run; each tick
 * calls Timer, and an exception goes to Application->HandleException. SetTimer and KillTimer keep
 * a map from (window, id) to a backend timer and its TIMERPROC. Each tick builds a WM_TIMER
 * message, and DeliverTimerMessage hands it to the procedure or to the control.
 */
#include "framework/timer.h"

#include <map>

#include "framework/forms.h"
#include "framework/loop_timing.h"
#include "framework/message_loop.h"
#include "framework/window_backend.h"

using lumora_detail::IsLiveControl;

// ---- TTimer ----------------------------------------------------------------------------------

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) { UpdateTimer(); }

TTimer::~TTimer() {
    if (FId) lumora_backend::StopTimer(FId);
}

void TTimer::SetEnabled(bool Value) {
    if (FEnabled == Value) return;
    FEnabled = Value;
    UpdateTimer();
}

void TTimer::SetInterval(Cardinal Value) {
    if (FInterval == Value) return;
    FInterval = Value;
    UpdateTimer();
}

void TTimer::Loaded() {
    TComponent::Loaded();
    UpdateTimer();
}

// Stopping first means a changed interval restarts the count, and two backend timers never run for
// one component.
void TTimer::UpdateTimer() {
    if (FId) {
        lumora_backend::StopTimer(FId);
        FId = 0;
    }
    // During loading the properties arrive one by one, so the timer starts only once, from Loaded.
    if (!FEnabled || FInterval == 0 || GetComponentState().Contains(csLoading) ||
        GetComponentState().Contains(csDestroying))
        return;
    // The callback holds this; the destructor stops FId so no tick reaches a freed component.
    FId = lumora_backend::StartTimer(Integer(FInterval), [this] {
        try {
            Timer();
        } catch (...) {
            Application->HandleException(this);
        }
    });
}

// Timer may be called directly, so it checks again: OnTimer fires only while enabled with a
// nonzero interval.
void TTimer::Timer() {
    if (FEnabled && FInterval != 0 && OnTimer) OnTimer(this);
}

// ---- Window timers ---------------------------------------------------------------------------

namespace {

struct WindowTimer {
    Integer BackendId = 0;
    TIMERPROC Proc;
};

std::map<std::pair<HWND, UINT_PTR>, WindowTimer>& WindowTimers() {
    static std::map<std::pair<HWND, UINT_PTR>, WindowTimer> m;
    return m;
}

}  // namespace

// Answers 0 for a window that is no longer a live control. Without a window, an Id of 0 gets a
// fresh one from a counter, and that id is answered. A timer already held under the same key is
// replaced.
UINT_PTR SetTimer(HWND Wnd, UINT_PTR Id, UINT Elapse, TIMERPROC Proc) {
    if (Wnd && !IsLiveControl(Wnd)) return 0;
    if (!Wnd) {
        static UINT_PTR next = 0x7FFF0000;
        if (Id == 0) Id = ++next;
    }
    auto key = std::make_pair(Wnd, Id);
    auto& timers = WindowTimers();
    auto it = timers.find(key);
    if (it != timers.end()) {
        lumora_backend::StopTimer(it->second.BackendId);
        timers.erase(it);
    }
    // An Elapse of 0 runs as 1 millisecond.
    if (Elapse == 0) Elapse = 1;
    // The tick captures the window and id, not the map entry, and kills its own timer once the
    // window has gone.
    Integer backendId = lumora_backend::StartTimer(Integer(Elapse), [Wnd, Id] {
        if (Wnd && !IsLiveControl(Wnd)) {
            KillTimer(Wnd, Id);
            return;
        }
        TMsg msg{Wnd, WM_TIMER, Id, 0, GetTickCountInput(), GetMessagePos()};
        // A tick that TakenByGetMessage accepts goes no further; otherwise Application->OnMessage
        // may mark it handled first.
        if (lumora_detail::TakenByGetMessage(msg)) return;
        try {
            bool handled = false;
            if (Application->OnMessage) Application->OnMessage(msg, handled);
            if (handled) return;
            lumora_detail::DeliverTimerMessage(msg);
        } catch (...) {
            Application->HandleException(Wnd ? static_cast<TObject*>(Wnd) : Application);
        }
    });
    timers[key] = WindowTimer{backendId, Proc};
    // A window timer with Id 0 answers 1.
    return Wnd ? (Id ? Id : 1) : Id;
}

bool KillTimer(HWND Wnd, UINT_PTR Id) {
    auto& timers = WindowTimers();
    auto it = timers.find(std::make_pair(Wnd, Id));
    if (it == timers.end()) return false;
    lumora_backend::StopTimer(it->second.BackendId);
    timers.erase(it);
    return true;
}

namespace lumora_detail {

void KillWindowTimers(HWND Wnd) {
    auto& timers = WindowTimers();
    for (auto it = timers.begin(); it != timers.end();) {
        if (it->first.first == Wnd) {
            lumora_backend::StopTimer(it->second.BackendId);
            // erase answers the next entry, so the walk goes on without touching the erased one.
            it = timers.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace lumora_detail

void lumora_detail::DeliverTimerMessage(const TMsg& Msg) {
    TLoopWorkScope timing(lwTimer, Msg.hwnd, Msg.message);
    TIMERPROC proc;
    // The procedure is looked up again at delivery, so a SetTimer that replaced it takes effect on
    // the next tick.
    auto it = WindowTimers().find(std::make_pair(Msg.hwnd, UINT_PTR(Msg.wParam)));
    if (it != WindowTimers().end()) proc = it->second.Proc;
    if (proc)
        proc(Msg.hwnd, WM_TIMER, Msg.wParam, Msg.time);
    else if (Msg.hwnd && IsLiveControl(Msg.hwnd))
        Msg.hwnd->Perform(WM_TIMER, Msg.wParam, 0);
}
