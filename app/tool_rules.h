#pragma once
// The tool commands of the main window as one table: what each needs before its dialog opens,
// the dialog bracket around it (the options on at its beginning and at its end, after OK and
// otherwise), and the message of a failure. The window runs a command by its row
// (app/main_window_tools.cpp); a row whose dialog is not built yet keeps its command hidden.

#include <string>
#include <vector>

#include "framework/types.h"

// The options of BeginDialogDisplay and EndDialogDisplay.
struct TBracketBegin {
    bool UnloadImage = false, BlockThumbnails = false, SaveFilter = false;
};
struct TBracketEnd {
    bool Relist = false, ForceFolderRelist = false, LoadAfter = false, RefreshThumbnails = false, RestoreFilter = false;
};

enum TToolPrecondition {
    tpNone,
    // The file list has items, else the row's refusal (information).
    tpFileListHasItems,
    // At least one file is selected (the window's selection check).
    tpSelection,
    // The current file is not a very large AVI file, or the user wants to go on with it.
    tpLargeAVIConfirmed
};

struct TToolCommand {
    // The menu item or action that runs the command.
    const char* Command;
    TToolPrecondition Precondition;
    const char* Refusal;
    // Without a bracket the command opens none.
    bool Bracketed;
    TBracketBegin Begin;
    TBracketEnd EndAfterOK;
    TBracketEnd EndOtherwise;
    // Shown (as a warning, or as information with InformFailure) when the command fails.
    const char* FailureMessage;
    bool InformFailure;
};

const std::vector<TToolCommand>& ToolCommands();
// The row of a command, null for none.
const TToolCommand* FindToolCommand(const std::string& Command);

// Whether loading the frames of an AVI file of Size bytes asks first: above 10,240,000 bytes (a
// size that could not be found, -1, asks nothing).
bool LargeAVIAsks(Int64 Size);
// The question.
std::string LargeAVIQuestion(const std::string& FullName);
// The message when the frame editor cannot show the file, with the reason: the system's text for
// Error (the errno of opening the file), or, when it opens (0), that its frames could not be read.
std::string FrameEditorFailure(const std::string& FullName, int Error);
