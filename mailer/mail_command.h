#pragma once
// Running the desktop's mail command ("xdg-email") for the library: it is looked up on PATH, and
// it runs from an argument list (never through a shell) with no descriptor of the host's beyond
// stdout and stderr (stdin reads /dev/null), in a session of its own.

#include <string>
#include <vector>

// How long a command that has not ended yet is waited for. A mail client that keeps the command
// running (a mail program started for the message) has the message by then.
constexpr int kHandOverMilliseconds = 5000;

// The full path of the executable file Name in the first absolute folder of PATH that holds one
// (PATH unset: /bin and /usr/bin); "" when there is none. Empty and relative entries of PATH are
// skipped, so nothing runs from the current folder.
std::string FindCommandOnPath(const std::string& Name);

enum class TCommandOutcome {
    ExitedZero,  // the command ended with exit code 0
    StillRunning,  // it was still running when the wait ended; it goes on by itself
    Failed,  // it could not be started (the argument list too long for the system too), or it
    // ended with another exit code or by a signal
};

// Runs Argv (Argv[0] a full path) and waits up to WaitMilliseconds for its end. The command runs
// in a grandchild watched by a process of its own that the host does not own, so neither is ever
// left as a zombie of the host, and no thread or signal handler of the host is involved.
TCommandOutcome RunMailCommand(const std::vector<std::string>& Argv, int WaitMilliseconds);
