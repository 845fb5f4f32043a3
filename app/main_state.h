#pragma once
// What the main window records for its idle turns, its dialog bracket and its progress displays:
// event handlers mostly set these flags and the idle handler does the work they stand for.

#include <chrono>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/file_error_rules.h"
#include "framework/types.h"

class TCustomForm;

struct TMainState {
    // ---- Work for the idle turns ----------------------------------------------------------
    // The access password was refused: the next idle turn ends the program.
    bool CloseRequested = false;
    // A file is loading (also while the GIF timer steps a frame and while a text document opens).
    bool FileLoading = false;
    bool SlideshowActive = false;
    // The delete, rename or new-window command to run on a free idle turn (cleared once run,
    // even when it fails).
    std::function<void()> DeferredAction;
    // A delayed quick move: its folder ("NO" for none given) and whether it moves or copies.
    std::string DeferredQuickMoveFolder;
    bool DeferredQuickMoveIsMove = true;
    // A click in the folder tree: the tree's folder is to be listed.
    bool FolderChangePending = false;
    // The tip of the day is to get the focus, once the main window is on the screen or a while
    // after the tip was shown (when it was).
    bool TipsFocusPending = false;
    std::chrono::steady_clock::time_point TipsShownAt;
    // Closing all viewer windows needs a second pass.
    bool ClosingViewers = false;
    // The selection is to be loaded again (after a cancelled load), or for the first time.
    bool ReloadPending = false;
    bool LoadPending = false;
    // A load asked for while the window was set up for its first show (the file named on the
    // command line): its name and how it was asked for (TLoadHow; -1: none), loaded as asked on
    // the first free idle turn, once the window is on the screen.
    std::string StartLoadName;
    Integer StartLoadHow = -1;
    // Start-up is through: loading may begin.
    bool DisplayReady = false;
    bool MediaStatusPending = false;
    // The files and folders later starts of the program handed over, to show on free idle turns
    // one at a time, in the order they came.
    std::deque<std::string> HandOvers;
    // A warning to show on a free idle turn (-1: none) and its help context. One asked for while
    // a dialog showed (DeferredWarningOver, the innermost modal form then) explains that dialog:
    // it shows over the dialog while the dialog shows, and is dropped once the dialog has closed.
    Integer DeferredWarning = -1;
    Integer DeferredWarningArg = 0;
    TCustomForm* DeferredWarningOver = nullptr;
    // A bookmark whose file is gone, shown just now: removing it is offered on a free idle turn
    // ("" when none); and the files whose bookmarks the user chose to keep.
    std::string MissingBookmark;
    Integer MissingBookmarkKey = -1;
    std::set<std::string> MissingBookmarksKept;
    // What start-up moved from beside the program into the data folders, told once start-up is
    // through ("" when nothing moved).
    std::string DataFolderReport;
    // The data folder that cannot be made or written and why (an errno; 0 when it can), told as
    // a warning before that report.
    std::string UnusableDataFolder;
    int DataFolderError = 0;
    std::string DataFolderProblem;
    // The files start-up could not write in a data folder it can use (a full disk, say), told
    // with their causes once start-up is through.
    std::vector<TFileFailure> StartupWriteFailures;
    // After a dialog the folder tree goes back to the folder last listed, unless it moved.
    bool TreeResyncPending = true;
    std::string TreeResyncPath;
    // The folder tree changed by itself: whether the folder listed is still there is checked on
    // the next idle turn.
    bool ListedFolderCheckPending = false;
    // The file-list controller's operations stay blocked until the first idle turn after
    // start-up.
    bool BlockOperations = false;

    // ---- The dialog bracket and loading ----------------------------------------------------
    bool NoDialogOpen = true;
    // The question whether to save the changed file is open: no file is loaded and the slideshow
    // does not step until it is answered.
    bool SaveQuestionOpen = false;
    // A running load is asked to stop at its next progress report.
    bool LoadCancelRequested = false;
    bool LastLoadFailed = true;
    // The GIF timer is loading the next frame (its progress handles no messages).
    bool GIFFrameLoading = false;
    // The All answer of DisplayMessageDlg is in force.
    bool MessageAllAnswered = false;
    // The cancel button of the cancellable progress form was pressed.
    bool ProgressCancelled = false;
    // Whether the current table was filtered when the open dialog bracket began.
    bool TableWasFiltered = false;
    // The folder chooser changed folders: the tree is refreshed when the bracket ends.
    bool TreeRefreshPending = false;
    // The current folder's content changed: it is listed again when the bracket ends.
    bool FolderRelistPending = false;
    // A drag started in the program's own file list (its drop asks nothing).
    bool DragFromInside = false;
    // A drag over the list or the tree in folders mode: the tree's folder when it came (the tree
    // goes back there when the drag leaves or drops).
    std::string DragEnterTreePath;
    // A drag hovers over the folder tree: clicks there do not list the folder.
    bool DragOverTree = false;
};

// Sets a flag for the length of a scope (the program's own changes to controls whose change
// events are to be ignored meanwhile).
class TSuppress {
public:
    explicit TSuppress(bool& Flag) : FFlag(Flag), FWas(Flag) { FFlag = true; }
    ~TSuppress() { FFlag = FWas; }
    TSuppress(const TSuppress&) = delete;
    TSuppress& operator=(const TSuppress&) = delete;

private:
    bool& FFlag;
    bool FWas;
};
