// Linked into every benchmark program: where the desktop gives no runtime folder (XDG_RUNTIME_DIR),
// the program makes one of its own, removed when it ends. Without it the toolkit would make
// /tmp/runtime-<user>, which stays after the benchmark.

#include <cstdlib>

#include "framework/testing/signal_cleanup.h"

namespace {

const bool kPrivateRuntime = [] {
    if (!std::getenv("XDG_RUNTIME_DIR")) signalcleanup::UsePrivateRuntimeFolder();
    return true;
}();

}  // namespace
