#pragma once
// The end of the program's session from outside: the desktop session ends (logout, shutdown), or
// the process is asked to end by SIGTERM or SIGHUP (a signal that was ignored when the program
// started, as nohup ignores SIGHUP, stays ignored). Either runs the handler once, on the
// user-interface thread, on a turn of its loop: nobody is there to answer a question any more,
// and the handler must end the program without asking one. The desktop's side is served by the
// Qt backend (framework/qt/session_end_qt.cpp).

#include <functional>

// Installs Handler (nullptr: the default actions again); made on the user-interface thread after
// the application has started.
void SetSessionEndHandler(std::function<void()> Handler);
// Runs the handler now, once per run, as the session's end does (the signals and the desktop
// call it; tests too).
void EndSessionNow();
// Whether the session has ended.
bool SessionEnded();
// Closes the toolkit's open modal dialogs (message boxes, file and input dialogs) as their Cancel
// or Escape does, so that the loops that show them return.
void CancelOpenDialogs();
