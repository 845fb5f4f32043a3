/*
 * Builds and runs the folder browse dialog, and maps its flag and root enums onto dialog bits and
 * special folder ids. Execute picks the form to place the dialog over, creates a
 * TBrowseFolderForm, roots its shell tree at the chosen special folder and routes the tree's
 * changes to SelectionChanged. PlaceDialog and Initialized then run before the modal loop starts.
 * FDialog points at the form only between its creation and its Free, and SelectionChanged and the
 * custom button setters touch the form only through it. The result is taken only when OK closes
 * the dialog over a selection with a file system path.
 */
#include "components/browse_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "components/shell_tree.h"
#include "framework/std_controls.h"

namespace {

// Dialog flags (BIF_*), in the order of TBrowseInfoFlags.
constexpr UINT kFlagBits[] = {0x0001, 0x0002, 0x0004, 0x0008, 0x1000, 0x2000};
// Special folders, in the order of TSHFolders (-1: none, the desktop expanded).
constexpr Integer kBrowseRootCsidl[] = {CSIDL_DESKTOP,
                                        -1,
                                        CSIDL_PROGRAMS,
                                        CSIDL_CONTROLS,
                                        CSIDL_PRINTERS,
                                        CSIDL_PERSONAL,
                                        CSIDL_FAVORITES,
                                        CSIDL_STARTUP,
                                        CSIDL_RECENT,
                                        CSIDL_SENDTO,
                                        CSIDL_BITBUCKET,
                                        CSIDL_STARTMENU,
                                        CSIDL_DESKTOPDIRECTORY,
                                        CSIDL_DRIVES,
                                        CSIDL_NETWORK,
                                        CSIDL_NETHOOD,
                                        CSIDL_FONTS,
                                        CSIDL_TEMPLATES};
// Keeps the table as long as TSHFolders, so indexing it by any enum value stays inside it.
static_assert(std::size(kBrowseRootCsidl) == foTemplates + 1);

// True only for an existing directory; an empty path is refused before stat is called.
bool IsFolder(const std::string& Path) {
    struct stat st;
    return !Path.empty() && stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Joins with "/" between elements, so an empty first element gives a leading "/".
std::string Joined(const std::vector<std::string>& Parts) {
    std::string s;
    for (size_t i = 0; i < Parts.size(); ++i) s += (i ? "/" : "") + Parts[i];
    return s;
}

}  // namespace

// Each set member picks the entry of kFlagBits at its own enum position; {bfStatusText} gives
// kFlagBits[2], which is 0x0004.
UINT BrowseInfoFlagBits(TBrowseInfoFlagSet Flags) {
    UINT bits = 0;
    for (Integer f = bfFileSysDirsOnly; f <= bfBrowseForPrinter; ++f)
        if (Flags.Contains(TBrowseInfoFlags(f))) bits |= kFlagBits[f];
    return bits;
}

// foDesktopExpanded answers -1, which Execute reads as "keep the tree's default root".
Integer RootFolderCSIDL(TSHFolders Root) {
    return kBrowseRootCsidl[Root];
}

// Paths that fit, or that split into fewer than three elements, come back unchanged. With
// MaxLength 15, "/usr/share/doc/pkg/file" becomes "/.../share/doc/pkg/file" (23), then
// "/.../doc/pkg/file" (17), then "/.../pkg/file" (13), which fits. The loop stops at three
// elements, so the result can still exceed MaxLength.
std::string ShortenBrowsePath(const std::string& Path, size_t MaxLength) {
    if (Path.size() <= MaxLength) return Path;
    // "/a/b" splits into "", "a", "b": the root stays the first element.
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t slash; (slash = Path.find('/', start)) != std::string::npos; start = slash + 1)
        parts.push_back(Path.substr(start, slash - start));
    parts.push_back(Path.substr(start));
    // "/a" splits into only two elements and has nothing between the root and the last element to
    // replace.
    if (parts.size() < 3) return Path;
    parts[1] = "...";
    while (Joined(parts).size() > MaxLength && parts.size() > 3) parts.erase(parts.begin() + 2);
    return Joined(parts);
}

TBrowseFolderForm::TBrowseFolderForm(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] {
        SetName("BrowseFolderDialog");
        SetCaption("Browse for Folder");
        SetBorderStyle(bsDialog);
        SetBorderIcons({biSystemMenu});
        SetClientWidth(320);
        SetClientHeight(305);

        // The labels, the tree and the buttons stack downwards; the button row at 270 leaves x 12
        // free for the custom control that Initialized adds.
        lblTitle = new TLabel(this);
        lblTitle->SetName("lblTitle");
        lblTitle->SetParent(this);
        lblTitle->SetAutoSize(false);
        lblTitle->SetWordWrap(true);
        lblTitle->SetBounds(12, 8, 296, 30);

        lblStatus = new TLabel(this);
        lblStatus->SetName("lblStatus");
        lblStatus->SetParent(this);
        lblStatus->SetAutoSize(false);
        lblStatus->SetBounds(12, 40, 296, 16);

        FolderTree = new TShellTree(this);
        FolderTree->SetName("FolderTree");
        FolderTree->SetParent(this);
        FolderTree->SetBounds(12, 60, 296, 200);

        btnOK = new TButton(this);
        btnOK->SetName("btnOK");
        btnOK->SetParent(this);
        btnOK->SetCaption("OK");
        // ShowModal returns this modal result, which Execute compares with mrOk to decide whether
        // a folder was chosen.
        btnOK->SetModalResult(mrOk);
        btnOK->SetDefault(true);
        btnOK->SetBounds(152, 270, 75, 23);

        btnCancel = new TButton(this);
        btnCancel->SetName("btnCancel");
        btnCancel->SetParent(this);
        btnCancel->SetCaption("Cancel");
        btnCancel->SetModalResult(mrCancel);
        btnCancel->SetCancel(true);
        btnCancel->SetBounds(233, 270, 75, 23);
    });
}

TBrowseFolder::TBrowseFolder(TComponent* AOwner) : TComponent(AOwner) {}

// Stored for the next Initialized, and applied at once to the live control while the dialog shows.
void TBrowseFolder::SetCustomButtonEnabled(bool Value) {
    FCustomButtonEnabled = Value;
    if (FDialog && FDialog->CustomButton) FDialog->CustomButton->SetEnabled(Value);
}

void TBrowseFolder::SetCustomButtonCaption(const std::string& Value) {
    FCustomButtonCaption = Value;
    if (FDialog && FDialog->CustomButton) FDialog->CustomButton->SetText(Value);
}

// The dialog goes over the active form. Without one, it goes over the form of the owner window,
// then of the owning control, then over the main form.
bool TBrowseFolder::Execute() {
    TCustomForm* over = Screen->GetActiveCustomForm();
    if (!over) {
        HWND owner = FOwnerWindow;
        if (!owner) owner = dynamic_cast<TWinControl*>(GetOwner());
        over = owner ? GetParentForm(owner) : nullptr;
        if (!over) over = Application->GetMainForm();
    }
    auto* form = new TBrowseFolderForm(nullptr);
    FDialog = form;
    // A selection left from an earlier Execute must not count as this run's choice.
    FSelection.clear();
    bool chosen = false;
    try {
        form->lblTitle->SetCaption(FTitle);
        form->lblStatus->SetVisible(FFlags.Contains(bfStatusText));
        TShellTree* tree = form->FolderTree;
        Integer csidl = RootFolderCSIDL(FRootFolder);
        TItemIDList root;
        // When the root has no special folder (-1) or its lookup fails, the tree keeps its own
        // default root.
        if (csidl >= 0 && SHGetSpecialFolderLocation(csidl, root)) {
            tree->SetRootPIDL(PIDL_USERDEFINED);
            tree->SetUserDefinedRoot(root);
        }
        tree->OnChange = [this](TObject*, TTreeNode* Node) { SelectionChanged(Node); };
        PlaceDialog(over);
        Initialized();
        // A virtual item has an empty path, so it is never answered even if the modal result is
        // mrOk.
        chosen = form->ShowModal() == mrOk && !FSelection.empty();
        if (chosen) {
            FDirectory = FSelection;
            // The image index and the check box state are kept only from a successful choice;
            // Cancel leaves them as they were.
            if (TTreeNode* node = tree->GetSelected()) FImageIndex = node->GetImageIndex();
            if (auto* box = dynamic_cast<TCheckBox*>(form->CustomButton)) FCustomButtonChecked = box->GetChecked();
        }
    } catch (...) {
        // FDialog is cleared before Free, so later calls to the setters or to SelectionChanged
        // cannot reach the freed form.
        FDialog = nullptr;
        form->Free();
        throw;
    }
    FDialog = nullptr;
    form->Free();
    return chosen;
}

void TBrowseFolder::PlaceDialog(TCustomForm* Over) {
    if (!Over || !Over->GetVisible()) {
        FDialog->SetPosition(poScreenCenter);
        return;
    }
    // Centres the dialog horizontally over Over and puts its top a quarter of the way down. An
    // 800x600 form at (100, 50) with a 330-wide dialog gives Left 335 and Top 200.
    TRect r = Over->GetBoundsRect();
    FDialog->SetPosition(poDesigned);
    FDialog->SetLeft(r.Left + (r.Width() - FDialog->GetWidth()) / 2);
    FDialog->SetTop(r.Top + r.Height() / 4);
}

void TBrowseFolder::Initialized() {
    TBrowseFolderForm* form = FDialog;
    // The tree gets its handle before its root is expanded and the start path is set.
    form->FolderTree->HandleNeeded();
    if (TTreeNode* root = form->FolderTree->GetRootNode()) root->SetExpanded(true);
    // A Directory that is not an existing folder leaves the tree's default selection.
    if (IsFolder(FDirectory)) form->FolderTree->SetPath(FDirectory);
    // Called directly, so the OK state, the status line and the event match the first selection
    // even when no tree change fired.
    SelectionChanged(form->FolderTree->GetSelected());
    if (FCustomButtonVisible) {
        TControl* extra;
        if (FCustomButtonType == btCheckBox) {
            auto* box = new TCheckBox(form);
            box->SetChecked(FCustomButtonChecked);
            box->OnClick = [this](TObject*) { CustomButtonClicked(); };
            extra = box;
        } else {
            auto* button = new TButton(form);
            button->OnClick = [this](TObject*) { CustomButtonClicked(); };
            extra = button;
        }
        extra->SetName("CustomButton");
        extra->SetTag(BROWSE_CUSTOM_BUTTON_ID);
        extra->SetParent(form);
        extra->SetText(FCustomButtonCaption);
        extra->SetBounds(12, 270, FCustomButtonWidth, 23);
        // The control is created after SelectionChanged has run, so its enabled state is worked
        // out here; with sync on it copies OK's state.
        extra->SetEnabled(FCustomButtonEnabled && (!FSyncCustomButton || form->btnOK->GetEnabled()));
        form->CustomButton = extra;
    }
    // Runs last, so the handler sees the custom control in place.
    if (OnInitialized) OnInitialized(this, form);
}

void TBrowseFolder::SelectionChanged(TTreeNode* Node) {
    TBrowseFolderForm* form = FDialog;
    // Tree changes arriving while no dialog is open are ignored.
    if (!form) return;
    FSelection = Node ? TShellTree::GetShellNodePath(Node) : std::string();
    if (FShowPathInStatusArea) form->lblStatus->SetCaption(ShortenBrowsePath(FSelection));
    // OK is enabled only for items with a file system path.
    bool fileSystem = !FSelection.empty();
    form->btnOK->SetEnabled(fileSystem);
    if (FSyncCustomButton && form->CustomButton) form->CustomButton->SetEnabled(fileSystem);
    if (OnSelectionChanged) {
        // Handlers receive the item's ID list only when the node is a TShellnode; otherwise they
        // receive null.
        auto* shellNode = dynamic_cast<TShellnode*>(Node);
        OnSelectionChanged(this, form, shellNode ? &shellNode->GetAbsoluteIDList() : nullptr, FSelection);
    }
}

void TBrowseFolder::CustomButtonClicked() {
    if (OnCustomButtonClick) OnCustomButtonClick(this, FDialog);
}
