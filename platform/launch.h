#pragma once
// Starting files: a document (or a folder, or a URL) opens in the desktop's default application
// through "xdg-open", handed one absolute path or the URL; a program (an executable file holding
// machine code or a "#!" script, or a bare name found on PATH) runs itself with the parameters
// as its argument list. Nothing goes through a shell. Started processes are detached (their own
// session, no descriptor of ours beyond the standard three, stdin from /dev/null, never left as
// a zombie) and run in Directory when one is given.

#include <string>
#include <vector>

#include "framework/messages.h"

// Results at most 32 are errors, as the shell's: the file or program is missing (2), the folder
// is missing (3), it may not be run (5), nothing can open it (31, also when "xdg-open" is
// missing). Success answers 42.
constexpr Integer SE_ERR_FNF = 2;
constexpr Integer SE_ERR_PNF = 3;
constexpr Integer SE_ERR_ACCESSDENIED = 5;
constexpr Integer SE_ERR_NOASSOC = 31;

// Operation "" or "open" starts File; "properties" shows its Properties (InvokeShellVerbOnPath);
// "print" hands the file to the printing system's "lp" and waits for it to take the job (at most
// 30 seconds): SE_ERR_NOASSOC when "lp" is missing, refuses or does not answer; others answer
// SE_ERR_NOASSOC. Parameters reach a program split as Windows splits a command
// line (blanks separate, double quotes group, backslashes escape only quotes); a document ignores
// them. ShowCmd is accepted and not used.
Integer ShellExecute(HWND Owner, const std::string& Operation, const std::string& File, const std::string& Parameters,
                     const std::string& Directory, Integer ShowCmd);
// ShellExecute with the default operation and the application's main form as owner.
Integer ShellExecuteFile(const std::string& File, const std::string& Parameters, const std::string& Directory,
                         Integer ShowCmd);

// Whether opening the local file Path could start a program rather than show a document: a
// regular file with an execute bit, or a type the desktop runs when it opens it (desktop entries,
// Windows and Java programs, AppImages, shared objects).
bool StartsAProgram(const std::string& Path);

// The arguments of a Windows command line's parameters: blanks and tabs separate; "..." groups
// (a doubled quote inside stands for one quote); 2n backslashes before a quote give n and the
// quote groups, 2n+1 give n and a literal quote; other backslashes are literal.
std::vector<std::string> SplitCommandLine(const std::string& Parameters);

// Starts Program with FullName as its only argument, or FullName in the default application
// when Program is empty. True when it started.
bool LaunchFileWith(const std::string& Program, const std::string& FullName);
// Why the last ShellExecute or LaunchFileWith of this thread that failed failed, as sentences for
// a message: the program that could not be started and the system's cause ("The program,
// /usr/bin/gimp, could not be started.  No such file or directory."), the file that is not there,
// the printing system's command missing or refusing ...; "" after one that succeeded.
std::string LastLaunchFailure();

// Starts Argv detached in Directory (the current folder when empty). Answers 0 when the program
// started, else the errno of the failure (the folder or the program).
int StartDetached(const std::vector<std::string>& Argv, const std::string& Directory);

// How a watched program went: it ended with exit code 0, it still ran when the watch ended (it
// goes on by itself, as a program that opened a window does), or it could not start or ended
// otherwise.
enum class TWaitedStart { Ended, StillRunning, Failed };
// Starts Argv as StartDetached does, with a watcher process that waits up to WatchMilliseconds
// for it to end. Answers a descriptor that turns readable once the outcome is known (at the
// latest when the watch ends) for ReadStartOutcome, or -1 when the program could not start.
int StartDetachedWatched(const std::vector<std::string>& Argv, const std::string& Directory, int WatchMilliseconds);
// Reads the outcome from a watched start's descriptor, waiting for it when it is not there yet,
// and closes the descriptor; Failed for -1 (a program that could not start).
TWaitedStart ReadStartOutcome(int Fd);

// The executable file Name is on PATH (its full path), or "".
std::string FindOnPath(const std::string& Name);
// Runs Argv (a program by its full path, or a bare name found on PATH) with no input and its
// output dropped, and waits for it at most TimeoutMs (then it is killed). Answers its exit
// status, -1 when it could not run, was killed or did not end in time.
int RunAndWait(const std::vector<std::string>& Argv, int TimeoutMs);
