#pragma once
// The folder browse dialog: `TBrowseFolder` shows a modal dialog of our own over the shell folder
// tree (components/shell_tree.h), with a title, a status line, OK and Cancel, and an optional
// extra push button or check box, and answers the folder chosen. The dialog goes through the
// dialog service (framework/dialog_service.h), so tests answer it like any modal form; while it
// shows, `GetDialog()` is the form and the "DialogHandle" of the events.

#include <functional>
#include <string>

#include "framework/forms.h"
#include "platform/shell_namespace.h"

class TBrowseFolder;
class TButton;
class TCheckBox;
class TLabel;
class TShellTree;
class TTreeNode;

enum TBrowseInfoFlags {
    bfFileSysDirsOnly,
    bfDontGoBelowDomain,
    bfStatusText,
    bfFileSysAncestors,
    bfBrowseForComputer,
    bfBrowseForPrinter
};
using TBrowseInfoFlagSet = TSet<TBrowseInfoFlags>;
// The dialog flags (BIF_*) of a flag set.
UINT BrowseInfoFlagBits(TBrowseInfoFlagSet Flags);

enum TSHFolders {
    foDesktop,
    foDesktopExpanded,
    foPrograms,
    foControlPanel,
    foPrinters,
    foPersonal,
    foFavorites,
    foStartup,
    foRecent,
    foSendto,
    foRecycleBin,
    foStartMenu,
    foDesktopDirectory,
    foMyComputer,
    foNetwork,
    foNetworkNeighborhood,
    foFonts,
    foTemplates
};
// The special folder (CSIDL_*) of a root; -1 for foDesktopExpanded, which has none.
Integer RootFolderCSIDL(TSHFolders Root);

enum TCustomButtonType { btPushButton, btCheckBox };

using PItemIDList = const TItemIDList*;
using TBrowserInitializedEvent = std::function<void(TBrowseFolder* Sender, HWND DialogHandle)>;
using TSelectionChangedEvent =
    std::function<void(TBrowseFolder* Sender, HWND DialogHandle, PItemIDList ItemIDList, const std::string& Directory)>;
using TCustomButtonClickEvent = std::function<void(TBrowseFolder* Sender, HWND DialogHandle)>;

// The extra control's identifier.
constexpr Integer BROWSE_CUSTOM_BUTTON_ID = 255;

// A path for the status line, at most MaxLength characters where it can be: the second element
// becomes "..." and the elements after it go, one by one, while more than three remain.
// "/home/ann/Pictures/holidays/2023/summer" -> "/.../Pictures/holidays/2023/summer".
std::string ShortenBrowsePath(const std::string& Path, size_t MaxLength = 35);

// The dialog form (made by Execute, freed when it closes).
class TBrowseFolderForm : public TForm {
    LUMORA_CLASS(TBrowseFolderForm, TForm)
public:
    explicit TBrowseFolderForm(TComponent* AOwner);

    TLabel* lblTitle = nullptr;
    TLabel* lblStatus = nullptr;
    TShellTree* FolderTree = nullptr;
    TButton* btnOK = nullptr;
    TButton* btnCancel = nullptr;
    // The extra control (Tag BROWSE_CUSTOM_BUTTON_ID): a TButton or a TCheckBox, or none.
    TControl* CustomButton = nullptr;
};

class TBrowseFolder : public TComponent {
    LUMORA_CLASS(TBrowseFolder, TComponent)
public:
    explicit TBrowseFolder(TComponent* AOwner);

    // Shows the dialog; true when a folder was chosen (Directory is then its path).
    bool Execute();

    const std::string& GetDirectory() const { return FDirectory; }
    void SetDirectory(const std::string& Value) { FDirectory = Value; }
    const std::string& GetTitle() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }
    TBrowseInfoFlagSet GetFlags() const { return FFlags; }
    void SetFlags(TBrowseInfoFlagSet Value) { FFlags = Value; }
    bool GetShowPathInStatusArea() const { return FShowPathInStatusArea; }
    void SetShowPathInStatusArea(bool Value) { FShowPathInStatusArea = Value; }
    TSHFolders GetRootFolder() const { return FRootFolder; }
    void SetRootFolder(TSHFolders Value) { FRootFolder = Value; }
    bool GetCustomButtonVisible() const { return FCustomButtonVisible; }
    void SetCustomButtonVisible(bool Value) { FCustomButtonVisible = Value; }
    // Caption and enabled state apply at once while the dialog shows.
    bool GetCustomButtonEnabled() const { return FCustomButtonEnabled; }
    void SetCustomButtonEnabled(bool Value);
    const std::string& GetCustomButtonCaption() const { return FCustomButtonCaption; }
    void SetCustomButtonCaption(const std::string& Value);
    // 0 or less becomes 75.
    Integer GetCustomButtonWidth() const { return FCustomButtonWidth; }
    void SetCustomButtonWidth(Integer Value) { FCustomButtonWidth = Value > 0 ? Value : 75; }
    TCustomButtonType GetCustomButtonType() const { return FCustomButtonType; }
    void SetCustomButtonType(TCustomButtonType Value) { FCustomButtonType = Value; }
    // The check box's state: set before Execute, read after it (taken when OK closes it).
    bool GetCustomButtonChecked() const { return FCustomButtonChecked; }
    void SetCustomButtonChecked(bool Value) { FCustomButtonChecked = Value; }
    // The extra control is enabled only while OK is.
    bool GetSyncCustomButton() const { return FSyncCustomButton; }
    void SetSyncCustomButton(bool Value) { FSyncCustomButton = Value; }
    // The window the dialog belongs to (else the owner's window, else the main form).
    HWND GetOwnerWindow() const { return FOwnerWindow; }
    void SetOwnerWindow(HWND Value) { FOwnerWindow = Value; }

    // While the dialog shows: the form, and the path of the item selected ("" for a virtual one).
    TBrowseFolderForm* GetDialog() const { return FDialog; }
    const std::string& GetSelection() const { return FSelection; }
    // The image index of the item chosen by the last Execute.
    Integer GetImageIndex() const { return FImageIndex; }

    TBrowserInitializedEvent OnInitialized;
    TSelectionChangedEvent OnSelectionChanged;
    TCustomButtonClickEvent OnCustomButtonClick;

private:
    void Initialized();
    void SelectionChanged(TTreeNode* Node);
    void CustomButtonClicked();
    void PlaceDialog(TCustomForm* Over);

    std::string FDirectory;
    std::string FTitle;
    TBrowseInfoFlagSet FFlags{bfFileSysDirsOnly, bfStatusText};
    bool FShowPathInStatusArea = false;
    TSHFolders FRootFolder = foDesktopExpanded;
    bool FCustomButtonVisible = false;
    bool FCustomButtonEnabled = true;
    std::string FCustomButtonCaption;
    Integer FCustomButtonWidth = 75;
    TCustomButtonType FCustomButtonType = btPushButton;
    bool FCustomButtonChecked = false;
    bool FSyncCustomButton = false;
    HWND FOwnerWindow = nullptr;
    TBrowseFolderForm* FDialog = nullptr;
    std::string FSelection;
    Integer FImageIndex = -1;
};
