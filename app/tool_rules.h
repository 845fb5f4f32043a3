#pragma once
// The tool commands of the main window as one table: what each needs before its dialog opens,
// the dialog bracket around it (the options on at its beginning and at its end, after OK and
// otherwise), and the message of a failure. The window runs a command by its row
// (app/main_window_tools.cpp); a row whose dialog is not built yet keeps its command hidden.

#include <string>
#include <vector>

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
    tpSelection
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
