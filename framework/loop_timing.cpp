/*
 * Times nested pieces of user-interface work: a TLoopWorkScope built while an observer is set
 * takes the next depth and its start time, and its destructor restores the depth and reports the
 * finished record.
 */
#include "framework/loop_timing.h"

#include <chrono>

namespace {

TLoopObserver gObserver;
bool gObserved = false;
Integer gDepth = 0;

}  // namespace

void SetLoopObserver(TLoopObserver Observer) {
    gObserver = std::move(Observer);
    gObserved = bool(gObserver);
}

double LoopClockMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

TLoopWorkScope::TLoopWorkScope(TLoopWorkKind Kind, const void* Target, uint32_t Msg) {
    if (!gObserved) return;
    FActive = true;
    FWork.Kind = Kind;
    FWork.Target = Target;
    FWork.Msg = Msg;
    FWork.Depth = gDepth++;
    FWork.Start = LoopClockMs();
}

TLoopWorkScope::~TLoopWorkScope() {
    if (!FActive) return;
    --gDepth;
    FWork.End = LoopClockMs();
    if (gObserver) {
        try {
            // Exceptions from the observer are swallowed, so the destructor never throws.
            gObserver(FWork);
        } catch (...) {}
    }
}
