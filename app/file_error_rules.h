#pragma once
// The main window's messages about a file that could not be saved or shown. Each names the cause
// where the system gave one (an errno; 0 when none is known), in the system's words ("No space
// left on device."); its own advice only where no cause is known.

#include <string>
#include <vector>

#include "catalogue/save_over.h"
#include "framework/types.h"

// "An error was encountered saving the file, F!  <cause>." ("The file is read-only." when the user
// made F so), or "An error was encountered saving the file, F, please ensure you have sufficient
// disk space and write access to this folder!" when no cause is known. Cause, when given, is the
// cause (a save that could write nothing: UnwrittenNameText).
std::string SaveFileErrorText(const std::string& FileName, int Error, const std::string& Cause = "");
// The save prompt's "An error was encountered saving the file, F!  <cause>.", or "... Please
// ensure you have sufficient disk space." when no cause is known; Cause as above.
std::string SavePromptErrorText(const std::string& FileName, int Error, const std::string& Cause = "");
// The viewer's "Unable to locate file F." for a file it cannot find, followed by the cause when
// F is there but cannot be reached (a link that leads round in a circle, a folder the user may
// not enter): the system's text for Error (0 or ENOENT: none).
std::string MissingFileText(const std::string& FileName, int Error);
// For a name of the command line (absolute, as ParamFileName gives it) that names no file or
// folder: MissingFileText of it, with the cause the system gives; "" for a name of something, an
// empty one and the reset switch "/RESET".
std::string MissingArgumentText(const std::string& Argument);
// For a file (or, with Folder, a folder) named on the command line, handed over or dropped that is
// there but that the file list (or the folder tree) leaves out, so it cannot be shown: which, and
// the settings that list the files left out.
std::string NotShownText(const std::string& Name, bool Folder);
// "Error encountered whilst loading this file.", followed by the cause: the system's text for
// Error, or, for a picture of Width x Height pixels larger than the readers take, that it is too
// large to be shown.
std::string LoadErrorText(int Error, Int64 Width = 0, Int64 Height = 0);
// The same for a sound or video file: the system's text for Error, else what the system's media
// player said of the file (PlayerSaid, TMediaPlayer::GetOpenFailure).
std::string MediaLoadErrorText(int Error, const std::string& PlayerSaid);

// Inside a catch block, the sentence that says why the failure being handled happened: the
// message of the exception (an Exception's or a standard one's), ended with "." where it has no
// end of its own; for anything else the system's text for this thread's last OS error
// (GetLastOSError); "" when neither is known.
std::string CaughtFailureCause();

// A file that could not be written, and why (an errno; 0 when no cause is known).
struct TFileFailure {
    std::string File;
    int Error = 0;
};
// The files that could not be saved (or removed, when not Saving), cause by cause, each cause
// said once: "  The file, F, could not be saved.  Permission denied." or "  The files, F, G and H,
// could not be removed.  Read-only file system."
std::string FileFailuresText(const std::vector<TFileFailure>& Failed, bool Saving);
// What start-up could not write in the data folder, told once it is through: "Lumora could not
// write its files at start-up.", FileFailuresText, and what that means for the user's data.
std::string StartupWriteErrorText(const std::vector<TFileFailure>& Failed);
