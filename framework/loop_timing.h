#pragma once
// Where the user-interface thread's time goes. The message loop reports each piece of work it
// runs (a window's paint, an idle turn, a posted message, a call another thread queued, a timer,
// an input message) to one observer, with its start and end on the steady clock and how deeply
// it is nested in other work (a paint inside a load's progress event inside an idle turn).
// Nothing is measured while no observer is set; benchmarks and profiling runs set one.

#include <cstdint>
#include <functional>

#include "framework/types.h"

enum TLoopWorkKind { lwPaint, lwIdle, lwPosted, lwQueued, lwTimer, lwInput };

struct TLoopWork {
    TLoopWorkKind Kind = lwIdle;
    const void* Target = nullptr;  // the window painted or addressed, when there is one
    uint32_t Msg = 0;  // the message of posted and input work
    double Start = 0, End = 0;  // milliseconds on the steady clock
    Integer Depth = 0;  // 0 for work the loop itself runs
};

using TLoopObserver = std::function<void(const TLoopWork& Work)>;

// Only the user-interface thread reports; the observer runs there. An empty function removes it.
void SetLoopObserver(TLoopObserver Observer);
// Milliseconds on the steady clock, as the reports count them.
double LoopClockMs();

// Reports the work of its lifetime when an observer is set.
class TLoopWorkScope {
public:
    TLoopWorkScope(TLoopWorkKind Kind, const void* Target = nullptr, uint32_t Msg = 0);
    ~TLoopWorkScope();
    TLoopWorkScope(const TLoopWorkScope&) = delete;
    TLoopWorkScope& operator=(const TLoopWorkScope&) = delete;

private:
    TLoopWork FWork;
    bool FActive = false;
};
