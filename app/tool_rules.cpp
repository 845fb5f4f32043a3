// The table of the main window's tool commands.

#include "app/tool_rules.h"

#include "framework/file_utils.h"

namespace {

// The bracket options of the rows.
constexpr TBracketBegin None{};
// Aggregate fields fill in declaration order: UnloadImage, BlockThumbnails, SaveFilter. Block only
// blocks thumbnails, Unload only unloads the image, and None leaves all three false.
constexpr TBracketBegin Block{false, true, false};
constexpr TBracketBegin Unload{true, false, false};
constexpr TBracketBegin UnloadBlock{true, true, false};
constexpr TBracketBegin BlockSaveFilter{false, true, true};
// Fields in order: Relist, ForceFolderRelist, LoadAfter, RefreshThumbnails, RestoreFilter.
// Relisted forces a folder relist without a thumbnail refresh. RestoreFilter is on only in
// RefreshRestore, which About1 pairs with BlockSaveFilter.
constexpr TBracketEnd NoEnd{};
constexpr TBracketEnd Refresh{false, false, false, true, false};
constexpr TBracketEnd Relisted{true, true, false, false, false};
constexpr TBracketEnd RelistRefresh{true, true, false, true, false};
constexpr TBracketEnd RelistLoad{true, false, true, false, false};
constexpr TBracketEnd RelistLoadRefresh{true, true, true, true, false};
constexpr TBracketEnd Load{false, false, true, false, false};
constexpr TBracketEnd RefreshRestore{false, false, false, true, true};

// Only mkAcquire and mkWatchDirectory carry a failure message, and only mkAcquire shows it as
// information.
constexpr const char* Twain = "Lumora encountered an error with your scanner support (SANE)";
constexpr const char* Watch = "Error encountered whilst loading the directory monitor tool";

}  // namespace

// Built on first call and kept for the program, so the pointers FindToolCommand returns stay
// valid. Each row with Bracketed false uses None and NoEnd.
const std::vector<TToolCommand>& ToolCommands() {
    // clang-format off
    static const std::vector<TToolCommand> rows = {
        {"mkAcquire", tpNone, "", true, None, Relisted, Relisted, Twain, true},
        {"mkThumbSheets", tpFileListHasItems, "There are no files for which to create thumbnails!", true, Block,
         RelistRefresh, Refresh, "", false},
        {"mkCreateHTML", tpNone, "", true, Block, RelistRefresh, Refresh, "", false},
        {"mkFileList", tpFileListHasItems, "There are no files for which to create a list!", true, Block,
         RelistRefresh, Refresh, "", false},
        {"mkWatchDirectory", tpNone, "", false, None, NoEnd, NoEnd, Watch, false},
        {"actBatchConversion", tpSelection, "", true, UnloadBlock, RelistLoadRefresh, RelistLoadRefresh, "", false},
        {"mkEditGIF", tpNone, "", true, Unload, Load, Load, "", false},
        {"mkViewAVIFrames", tpLargeAVIConfirmed, "", true, Unload, Load, Load, "", false},
        {"Formats1", tpNone, "", true, None, RelistLoad, RelistLoad, "", false},
        {"mkOptions", tpNone, "", true, Block, Refresh, Refresh, "", false},
        {"About1", tpNone, "", true, BlockSaveFilter, RefreshRestore, RefreshRestore, "", false},
        {"actGettingStarted", tpNone, "", false, None, NoEnd, NoEnd, "", false},
        {"mkquicktips", tpNone, "", true, None, NoEnd, NoEnd, "", false},
        {"mkFAQ", tpNone, "", false, None, NoEnd, NoEnd, "", false},
    };
    // clang-format on
    return rows;
}

// A linear search with an exact, case-sensitive match of the name against each row's string. An
// unknown name gives null.
const TToolCommand* FindToolCommand(const std::string& Command) {
    for (const TToolCommand& row : ToolCommands())
        if (Command == row.Command) return &row;
    return nullptr;
}

// A strict comparison: exactly 10240000 bytes asks nothing, and neither does -1.
bool LargeAVIAsks(Int64 Size) {
    return Size > 10240000;
}

std::string LargeAVIQuestion(const std::string& FullName) {
    return "The AVI file, " + FullName +
           ", is very large.  Loading the frames from this file may take a very long time and make your system "
           "unstable.  Are you sure you want to continue?";
}

// Error 0 picks the unreadable-frames text. Any other value appends the system's message and a
// full stop after the two spaces.
std::string FrameEditorFailure(const std::string& FullName, int Error) {
    return "An error was encountered displaying the file, " + FullName + "!  " +
           (Error != 0 ? SysErrorMessage(Error) + "."
                       : std::string("Its frames could not be read: the file may be damaged, or store its frames in a "
                                     "way that is not supported."));
}
