/*
 * Shows the shell namespace as a tree view that is read lazily. Each node keeps its item list
 * relative to its parent folder and an absolute list, and binds its folder only when first needed.
 * The root comes from a special folder, a user-defined list or a directory path. Children are read
 * on expansion, and each reading reconciles the existing nodes with the enumerated items before
 * sorting them. Mount changes arrive through a notifier whose calls are queued onto the
 * user-interface thread and routed by tree id, so a tree already destroyed is skipped. A path set
 * before the window exists is kept and applied at the next Rebuild.
 */
#include "components/shell_tree.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "framework/file_utils.h"
#include "framework/forms.h"
#include "framework/resources.h"
#include "framework/sysutils.h"
#include "framework/thread.h"
#include "platform/item_prop.h"
#include "platform/shell_file_info.h"

namespace {

// What a child's attributes are asked for.
constexpr Cardinal kAttributeMask = 0xF60B0177;

// The special folder of each root choice, in the order of TPidls.
constexpr Integer kRootCsidl[] = {
    CSIDL_DESKTOP, CSIDL_PROGRAMS, CSIDL_CONTROLS, CSIDL_PRINTERS,  CSIDL_PERSONAL,  CSIDL_FAVORITES,
    CSIDL_STARTUP, CSIDL_RECENT,   CSIDL_SENDTO,   CSIDL_BITBUCKET, CSIDL_STARTMENU, CSIDL_DESKTOPDIRECTORY,
    CSIDL_DRIVES,  CSIDL_NETWORK,  CSIDL_NETHOOD,  CSIDL_FONTS,     CSIDL_TEMPLATES};

// Empty by default, so NewDesktop uses TShellFolder::Desktop(); once SetDesktopProviderForTesting
// sets it, every tree in the process gets its desktop from it.
std::function<std::shared_ptr<TShellFolder>()>& DesktopProvider() {
    static std::function<std::shared_ptr<TShellFolder>()> provider;
    return provider;
}

// The trees alive, by id, for the calls their mount watches queue (user-interface thread only).
std::unordered_map<uint64_t, TShellTree*>& LiveTrees() {
    // Keyed by id, not by pointer: a queued mount call for a tree that StopMountWatch has erased
    // finds nothing and does nothing.
    static std::unordered_map<uint64_t, TShellTree*> trees;
    return trees;
}

// Such items go through the file mask and OnFileAdd, and sort by FFileSortType.
bool IsFileItem(Cardinal Attributes) {
    return (Attributes & SFGAO_FILESYSTEM) && !(Attributes & SFGAO_FOLDER);
}

// The nodes of a subtree in pre-order (Node first).
std::vector<TShellnode*> Subtree(TTreeNode* Node) {
    // A null Node gives an empty list, so callers looping over Subtree(FRootNode) before the root
    // exists do nothing.
    std::vector<TShellnode*> nodes;
    if (!Node) return nodes;
    std::vector<TTreeNode*> stack{Node};
    while (!stack.empty()) {
        TTreeNode* n = stack.back();
        stack.pop_back();
        nodes.push_back(static_cast<TShellnode*>(n));
        // Children are pushed last to first so the first child is popped next. For a node with
        // children A and B, B then A are pushed, A and all of A's subtree come out before B.
        for (Integer i = n->GetCount() - 1; i >= 0; --i) stack.push_back(n->GetItem(i));
    }
    return nodes;
}

}  // namespace

// Answers "" for empty or relative paths. A missing path climbs to its nearest existing ancestor,
// and a trailing slash is dropped except on "/". Example: "/home/u/missing/x/" becomes
// "/home/u/missing/x", then "/home/u/missing/" (missing), then "/home/u/" (exists), and is
// returned as "/home/u".
std::string NormalizeTreePath(const std::string& Path) {
    if (Path.empty() || Path[0] != '/') return {};
    const std::string root = "/";
    std::string p = Path;
    if (!DirectoryExists(p)) {
        for (;;) {
            while (p.size() > 1 && p.back() == '/') p.pop_back();
            p.erase(p.rfind('/') + 1);
            // The climb stops at "/", e.g. "/x" goes to "/" at once.
            if (p.size() <= root.size() || DirectoryExists(p)) break;
        }
    }
    // Still answers "" when even the place the climb stopped at does not exist.
    if (!DirectoryExists(p)) return {};
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// ---------------------------------------------------------------------------------------------
// Nodes

TShellnode::TShellnode(TTreeNodes* AOwner) : TTreeNode(AOwner) {}

TShellnode::~TShellnode() = default;

TShellTree* TShellnode::GetShellTree() const {
    return dynamic_cast<TShellTree*>(GetTreeView());
}

// The root node's parent folder is the tree's desktop; any other node's is its parent node's
// folder, bound on demand.
std::shared_ptr<TShellFolder> TShellnode::GetParentFolder() const {
    if (auto* parent = static_cast<TShellnode*>(GetParent())) return parent->GetFolder();
    TShellTree* tree = GetShellTree();
    return tree ? tree->FDesktop : nullptr;
}

// Cached after the first successful bind. It answers null when no parent folder can be had, and
// tries again on the next call.
std::shared_ptr<TShellFolder> TShellnode::GetFolder() {
    if (FFolder) return FFolder;
    FFolderBound = true;
    std::shared_ptr<TShellFolder> parent = GetParentFolder();
    if (!parent) return nullptr;
    // An empty relative list stands for the parent folder itself, e.g. a root whose list is the
    // desktop's.
    FFolder = FRelative.empty() ? parent : parent->BindToObject(FRelative);
    return FFolder;
}

// Callers treat an empty result as an item with no file system path.
std::string TShellnode::GetPath() const {
    std::string path;
    SHGetPathFromIDList(FAbsolute, path);
    return path;
}

// Rebuilds the absolute lists of the whole subtree in pre-order, so each parent's list is new
// before its children copy it, and drops every cached folder bound under the old list.
void TShellnode::SetIDList(const TItemIDList& Relative) {
    FRelative = Relative;
    for (TShellnode* n : Subtree(this)) n->RebuildAbsolute();
}

void TShellnode::RebuildAbsolute() {
    auto* parent = static_cast<TShellnode*>(GetParent());
    if (parent) {
        FAbsolute = parent->FAbsolute;
        // A child appends only the first item of its relative list: children hold one-item lists,
        // while the root copies its whole list.
        if (!FRelative.empty()) FAbsolute.push_back(FRelative.front());
    } else {
        FAbsolute = FRelative;
    }
    FFolder = nullptr;
    FFolderBound = false;
}

std::string TShellnode::GetDisplayName() {
    std::shared_ptr<TShellFolder> folder = GetParentFolder();
    if (!folder) return {};
    // The root shows its parsing name; other nodes show the normal name, falling back to the
    // parsing name when the normal one is empty.
    if (!GetParent()) return folder->GetDisplayNameOf(FRelative, SHGDN_FORPARSING);
    std::string name = folder->GetDisplayNameOf(FRelative, SHGDN_NORMAL);
    return name.empty() ? folder->GetDisplayNameOf(FRelative, SHGDN_FORPARSING) : name;
}

void TShellnode::UpdateIcons() {
    TShellTree* tree = GetShellTree();
    SHFILEINFO info;
    // For non-folders the selected icon stays this same normal icon, since info is only refilled
    // for folders.
    SHGetFileInfo(FAbsolute, 0, info, SHGFI_SYSICONINDEX | SHGFI_PIDL | SHGFI_SMALLICON);
    SetImageIndex(info.iIcon);
    if (FAttributes & SFGAO_FOLDER)
        SHGetFileInfo(FAbsolute, 0, info, SHGFI_SYSICONINDEX | SHGFI_PIDL | SHGFI_SMALLICON | SHGFI_OPENICON);
    SetSelectedIndex(info.iIcon);
    // The shared overlay (slot 0) wins over the link overlay (slot 1); -1 clears it.
    if (tree && tree->FShowSharedOverlay && (FAttributes & SFGAO_SHARE))
        SetOverlayIndex(0);
    else if (tree && tree->FShowLinkOverlay && (FAttributes & SFGAO_LINK))
        SetOverlayIndex(1);
    else
        SetOverlayIndex(-1);
}

bool TShellnode::Rename(const std::string& NewName) {
    // Unchanged text counts as success without asking the folder.
    if (NewName == GetText()) return true;
    std::shared_ptr<TShellFolder> folder = GetParentFolder();
    TItemIDList renamed;
    if (!folder || !folder->SetNameOf(FRelative, NewName, renamed)) return false;
    // The node takes the folder's new list, which rebuilds its subtree, and is re-sorted among its
    // siblings. Its text is set by Edit, not here.
    SetIDList(renamed);
    TShellTree* tree = GetShellTree();
    if (!tree) return true;
    if (auto* parent = static_cast<TShellnode*>(GetParent())) tree->SortChildren(parent);
    if (tree->OnChange) tree->OnChange(tree, this);
    return true;
}

void TShellnode::StartMonitor() {
    // Runs once per node even when no thread is made; ApplyMountChange clears the flag so a new
    // monitor can start. The filter is the tree's current FNotifyFilter.
    if (FMonitorStarted) return;
    FMonitorStarted = true;
    TShellTree* tree = GetShellTree();
    // Nodes without a file system path, such as virtual folders, get no monitor.
    if (tree && !Trim(GetPath()).empty()) FMonitor = std::make_unique<TDiscMonitorThread>(this, tree->FNotifyFilter);
}

// ---------------------------------------------------------------------------------------------
// The tree

TShellTree::TShellTree(TComponent* AOwner) : TCustomTreeView(AOwner) {
    static uint64_t nextId = 0;
    // Ids start at 1 and are never reused, so a queued call can never reach a later tree by
    // mistake.
    FId = ++nextId;
    LiveTrees()[FId] = this;
    FOptions = {TF_FOLDERS};
    FDesktop = NewDesktop();
    SetHideSelection(false);
    SetWidth(170);
    SetHeight(270);
}

TShellTree::~TShellTree() {
    // Also called from BeforeDestruction; a second call does nothing, as the id is already gone
    // and FMountWatch is 0.
    StopMountWatch();
}

void TShellTree::BeforeDestruction() {
    // The tree leaves LiveTrees before destruction starts, so a mount call queued after this
    // cannot reach a half-destroyed tree.
    StopMountWatch();
    TCustomTreeView::BeforeDestruction();
}

void TShellTree::StopMountWatch() {
    LiveTrees().erase(FId);
    if (FMountWatch) ChangeNotifier().Unwatch(FMountWatch);
    FMountWatch = 0;
}

void TShellTree::SetDesktopProviderForTesting(std::function<std::shared_ptr<TShellFolder>()> Provider) {
    DesktopProvider() = std::move(Provider);
}

std::shared_ptr<TShellFolder> TShellTree::NewDesktop() const {
    return DesktopProvider() ? DesktopProvider()() : TShellFolder::Desktop();
}

TTreeNode* TShellTree::CreateNode() {
    return new TShellnode(GetItems());
}

void TShellTree::Loaded() {
    // Rebuild returns at once without a handle; CreateWnd then does the build.
    TCustomTreeView::Loaded();
    Rebuild(rmCreate);
}

void TShellTree::CreateWnd() {
    TCustomTreeView::CreateWnd();
    // The watch is made once per tree and kept when the window is re-created.
    if (!FMountWatch) {
        // The notifier's callback is queued onto the user-interface thread. It captures only the
        // id and a copy of Change, never this, and the tree is looked up when the call runs.
        FMountWatch = ChangeNotifier().WatchMounts([id = FId](const TMountChange& Change) {
            TThread::Queue(nullptr, [id, Change] {
                auto it = LiveTrees().find(id);
                if (it != LiveTrees().end()) it->second->MountsChanged(Change);
            });
        });
    }
    // The user-defined root defaults to the desktop's list.
    if (FUserRoot.empty()) FUserRoot = FDesktop->IDList();
    TakeOwnerWindow();
    // While loading, Loaded does the rebuild instead.
    if (!GetComponentState().Contains(csLoading)) Rebuild(rmCreate);
}

void TShellTree::TakeOwnerWindow() {
    // The owner of shell dialogs is the parent form, else the parent window, else the tree itself.
    if (TCustomForm* form = GetParentForm(this))
        FOwnerWindow = form;
    else
        FOwnerWindow = GetParentWindow() ? GetParentWindow() : this;
}

HWND TShellTree::ShellOwner() const {
    // Callers pass null as the owner when messages are off, or while a monitor refresh runs
    // (FOwnerCleared).
    return FShowMessages && !FOwnerCleared ? FOwnerWindow : nullptr;
}

void TShellTree::BeginNodeUpdate() {
    // Every Begin here is paired with EndNodeUpdate, on exceptions too, through the
    // catch-and-rethrow blocks.
    if (FUseUpdate) GetItems()->BeginUpdate();
}

void TShellTree::EndNodeUpdate() {
    if (FUseUpdate) GetItems()->EndUpdate();
}

void TShellTree::InitImageList() {
    if (FShowIcons) SetImages(SystemImageList(true));
    FImageListReady = true;
}

void TShellTree::Rebuild(TRebuildMode Mode) {
    // Needs a window handle; while loading, only the image list is set up.
    if (!HandleAllocated()) return;
    BeginNodeUpdate();
    try {
        if (!FImageListReady) InitImageList();
        if (!GetComponentState().Contains(csLoading)) {
            // The selected path and FRootDir are saved first, because Clear and InitRoot change
            // both.
            std::string path = GetPath();
            std::string rootDir = FRootDir;
            FRootNode = nullptr;
            // The root is gone and expansion is forbidden until BuildRootNode, so CanExpand reads
            // no folders while the nodes are cleared.
            FExpansionAllowed = false;
            GetItems()->Clear();
            InitRoot();
            if (Mode == rmRootDir) {
                // A new root directory: the old selection is found again under the new root, or
                // its nearest shown ancestor is.
                if (!path.empty()) NavigateTo(NormalizeTreePath(path));
            } else if (!FRootUsePIDL) {
                // SetRootDir rebuilds again only when the saved folder differs from the one
                // InitRoot settled on.
                SetRootDir(rootDir);
            }
            // A path set before the tree could be built.
            if (!FPendingPath.empty()) NavigateTo(std::exchange(FPendingPath, std::string()));
        }
    } catch (...) {
        EndNodeUpdate();
        throw;
    }
    EndNodeUpdate();
}

void TShellTree::InitRoot() {
    TItemIDList list;
    if (FRootUsePIDL) {
        // In PIDL mode, a special folder that cannot be located falls back to the desktop's list.
        if (FRootPIDL == PIDL_USERDEFINED)
            list = FUserRoot;
        else if (!SHGetSpecialFolderLocation(kRootCsidl[FRootPIDL], list))
            list = FDesktop->IDList();
    } else if (!FDesktop->ParseDisplayName(NormalizeTreePath(FRootDir), list)) {
        // In directory mode, an unparsable root falls back to "/".
        FDesktop->ParseDisplayName("/", list);
    }
    BuildRootNode(list);
    // FRootDir becomes the real path of the root node, e.g. a root "/data/x/" whose x is missing
    // is stored as "/data".
    if (!FRootUsePIDL) FRootDir = GetShellNodePath(FRootNode);
}

void TShellTree::BuildRootNode(const TItemIDList& IDList) {
    auto* node = static_cast<TShellnode*>(GetItems()->Add(nullptr, ""));
    node->FRelative = IDList;
    node->FAbsolute = IDList;
    // The root always gets an expand button whatever its subfolder attribute, and expansion is
    // allowed before Expand so CanExpand reads its children.
    node->FAttributes = FDesktop->GetAttributesOf(IDList, kAttributeMask & ~SFGAO_HASSUBFOLDER);
    node->SetText(node->GetDisplayName());
    node->SetHasChildren(true);
    node->UpdateIcons();
    FRootNode = node;
    FExpansionAllowed = true;
    node->Expand(false);
    node->SetSelected(true);
}

// ---- Path ---------------------------------------------------------------------------------------

std::string TShellTree::GetShellNodePath(TTreeNode* Node) {
    // A null node, or one that is not a TShellnode, gives "".
    auto* node = dynamic_cast<TShellnode*>(Node);
    return node ? node->GetPath() : std::string();
}

std::string TShellTree::GetPath() const {
    return GetShellNodePath(GetSelected());
}

void TShellTree::SetPath(const std::string& Value) {
    std::string path = NormalizeTreePath(Value);
    // An empty or unusable path selects the root.
    if (path.empty()) {
        if (FRootNode) FRootNode->SetSelected(true);
        return;
    }
    if (path == GetPath()) return;
    // Without a window or a root, the path waits in FPendingPath for the next Rebuild.
    if (HandleAllocated() && FRootNode)
        NavigateTo(path);
    else
        FPendingPath = path;
}

void TShellTree::NavigateTo(const std::string& Path) {
    TItemIDList list;
    // An unparsable path changes nothing. Since FindNode is not exact, the deepest node reachable
    // on the way is selected.
    if (!FDesktop->ParseDisplayName(Path, list)) return;
    BeginNodeUpdate();
    TShellnode* node = FindNode(list, true, false);
    if (node) {
        node->Expand(false);
        node->SetSelected(true);
    }
    EndNodeUpdate();
    // MakeVisible runs only after EndNodeUpdate.
    if (node) node->MakeVisible();
}

// Walks down from the root, matching one item of IDList per level against each child's first
// relative item. Example: with root [a] and target [a,b,c], child b is found, then c under b. If c
// is missing and Expand is set, b is re-read once; if c is still missing, b is answered, or null
// when Exact.
TShellnode* TShellTree::FindNode(const TItemIDList& IDList, bool Expand, bool Exact) {
    TShellnode* node = FRootNode;
    if (!node) return nullptr;
    const TItemIDList& root = node->FAbsolute;
    if (IDList == root) return node;
    // Lists that do not begin with the root's whole absolute list lie outside the tree.
    if (IDList.size() <= root.size() || !std::equal(root.begin(), root.end(), IDList.begin())) return nullptr;
    for (size_t i = root.size(); i < IDList.size(); ++i) {
        // A folder listed without subfolders may have one by now.
        if (!node->GetExpanded() && Expand && !node->GetHasChildren()) PopulateNode(node, true);
        if (!node->GetExpanded() && Expand) node->Expand(false);
        // Expansion may be refused (Expand off, or CanExpand answering false); the search then
        // stops at this node.
        if (!node->GetExpanded()) return Exact ? nullptr : node;
        auto childNamed = [&](const std::string& Name) -> TShellnode* {
            for (Integer c = 0; c < node->GetCount(); ++c) {
                auto* child = static_cast<TShellnode*>(node->GetItem(c));
                if (!child->FRelative.empty() && child->FRelative.front() == Name) return child;
            }
            return nullptr;
        };
        TShellnode* next = childNamed(IDList[i]);
        // Made after the node was read, before its monitor's refresh came.
        if (!next && Expand) {
            PopulateNode(node, true);
            next = childNamed(IDList[i]);
        }
        if (!next) return Exact ? nullptr : node;
        node = next;
    }
    return node;
}

// ---- Reading folders ----------------------------------------------------------------------------

bool TShellTree::CanExpand(TTreeNode* Node) {
    // Children are read when expansion is allowed and either auto-update is on or the node was
    // never read; FUpdAutoRec decides whether expanded descendants are re-read too.
    bool allowed = FExpansionAllowed && TCustomTreeView::CanExpand(Node);
    auto* node = static_cast<TShellnode*>(Node);
    if (allowed && (FUpdAuto || !node->FEnumerated)) {
        RefreshNode(node, FUpdAutoRec);
        node->FEnumerated = true;
    }
    return allowed;
}

void TShellTree::RefreshTree() {
    // Re-reads every expanded level from the root.
    if (!FRootNode) return;
    BeginNodeUpdate();
    RefreshNode(FRootNode, true);
    EndNodeUpdate();
}

void TShellTree::RefreshNode(TShellnode* Node, bool Recursive) {
    PopulateNode(Node, true);
    if (!Recursive) return;
    for (Integer i = 0; i < Node->GetCount(); ++i) {
        auto* child = static_cast<TShellnode*>(Node->GetItem(i));
        // Only expanded children are re-read now; the others are marked unread, so their next
        // expansion reads them.
        if (child->GetHasChildren() && child->GetExpanded())
            RefreshNode(child, true);
        else
            child->FEnumerated = false;
    }
}

// Reconciles the node's children with the folder's items. Every child is marked unseen and indexed
// by its first relative item. Each kept item claims one unseen child or adds a new one, and the
// unclaimed children are then deleted. With All false, reading stops at the first kept item, so
// the node keeps at most one child, enough to tell whether it has any.
void TShellTree::PopulateNode(TShellnode* Node, bool All) {
    std::shared_ptr<TShellFolder> folder = Node->GetFolder();
    if (!folder) return;
    BeginNodeUpdate();
    try {
        TScreenCursor hourGlass(crHourGlass);
        Cardinal flags = 0;
        // A node with an empty relative list always lists its folders, even when TF_FOLDERS is
        // off.
        if (FOptions.Contains(TF_FOLDERS) || Node->FRelative.empty()) flags |= SHCONTF_FOLDERS;
        if (FOptions.Contains(TF_NONFOLDERS)) flags |= SHCONTF_NONFOLDERS;
        if (FOptions.Contains(TF_HIDDEN)) flags |= SHCONTF_INCLUDEHIDDEN;
        TChildIndex children;
        for (Integer i = 0; i < Node->GetCount(); ++i) {
            auto* child = static_cast<TShellnode*>(Node->GetItem(i));
            child->FSeen = false;
            if (!child->FRelative.empty()) children.emplace(child->FRelative.front(), child);
        }
        std::vector<TItemIDList> items;
        if (folder->EnumObjects(flags, items)) {
            for (const TItemIDList& item : items)
                if (AddOrUpdateChild(Node, item, children) && !All) break;
        }
        // Deletes from the end so the indices still to visit stay valid.
        for (Integer i = Node->GetCount() - 1; i >= 0; --i) {
            auto* child = static_cast<TShellnode*>(Node->GetItem(i));
            if (!child->FSeen) child->Delete();
        }
        Node->SetHasChildren(Node->GetCount() > 0);
        SortChildren(Node);
    } catch (...) {
        EndNodeUpdate();
        throw;
    }
    EndNodeUpdate();
}

// Answers true when the item is kept. Two items with the same first item each claim their own
// node, as only unseen children are taken. A child claimed here is released again when the item is
// dropped.
bool TShellTree::AddOrUpdateChild(TShellnode* Node, const TItemIDList& Item, const TChildIndex& Children) {
    // The first child not seen yet that stands for the same item.
    TShellnode* child = nullptr;
    for (auto [it, end] = Children.equal_range(Item.front()); it != end && !child; ++it)
        if (!it->second->FSeen) child = it->second;
    if (child) child->FSeen = true;
    std::shared_ptr<TShellFolder> folder = Node->GetFolder();
    // Attributes are 0 when there is no folder, which is not a file item, so the file branch below
    // never uses a null folder.
    Cardinal attributes = folder ? folder->GetAttributesOf(Item, kAttributeMask) : 0;

    // Items outside the file system are kept only when FShowVirtualFolders is set.
    bool keep = FShowVirtualFolders || (attributes & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR));
    if (keep && FOptions.Contains(TF_NONFOLDERS) && IsFileItem(attributes)) {
        std::string path = folder->GetDisplayNameOf(Item, SHGDN_FORPARSING);
        if (FFileMaskUse) keep = MatchesFileMask(ExtractFileName(path));
        // OnFileAdd sees the mask's verdict in keep and may change it.
        if (keep && OnFileAdd) OnFileAdd(path, attributes, keep);
    }
    if (!keep) {
        if (child) child->FSeen = false;
        return false;
    }
    if (child) {
        child->SetIDList(Item);
        child->SetText(child->GetDisplayName());
    } else {
        child = static_cast<TShellnode*>(GetItems()->AddChild(Node, ""));
        child->SetIDList(Item);
        child->SetText(child->GetDisplayName());
        child->FEnumerated = false;
        // The parent's monitor starts once it gains its first new child.
        Node->StartMonitor();
    }
    child->FSeen = true;
    child->FAttributes = attributes;

    bool hasChildren = (attributes & SFGAO_HASSUBFOLDER) != 0;
    // A folder without the subfolder attribute may still hold files to show. Unless it is
    // expanded, one quick non-complete read tells whether it has any.
    if (!hasChildren && FOptions.Contains(TF_NONFOLDERS) && (attributes & SFGAO_FOLDER)) {
        if (child->GetExpanded()) {
            hasChildren = true;
        } else {
            PopulateNode(child, false);
            hasChildren = child->GetCount() > 0;
        }
    }
    // A leaf drops any children it had, is marked unread, and gets its own monitor, since no child
    // of it will start one.
    if (!hasChildren) {
        child->FEnumerated = false;
        child->DeleteChildren();
        child->StartMonitor();
    }
    child->SetHasChildren(hasChildren);
    child->UpdateIcons();
    return true;
}

void TShellTree::SortChildren(TShellnode* Node) {
    std::shared_ptr<TShellFolder> folder = Node->GetFolder();
    if (!folder || Node->GetCount() < 2) return;
    Node->CustomSort(
        [&](TTreeNode* A, TTreeNode* B, LPARAM) {
            auto* a = static_cast<TShellnode*>(A);
            auto* b = static_cast<TShellnode*>(B);
            Integer r;
            bool fileA = IsFileItem(a->FAttributes), fileB = IsFileItem(b->FAttributes);
            if (fileA && fileB) {
                // Two files are compared by the FFileSortType column, reversed for descending
                // order.
                r = folder->CompareIDs(FFileSortType, a->FRelative, b->FRelative);
                if (FFileSortOrder == so_Descending) r = -r;
            } else if (folder->IsDesktop() || a->FRelative.size() != 1 || b->FRelative.size() != 1) {
                // The desktop's children, and nodes with longer lists, use the folder's own column
                // 0 order.
                r = folder->CompareIDs(0, a->FRelative, b->FRelative);
            } else {
                // By name, folders first, as the folder orders them, from the attributes just read.
                bool folderA = a->FAttributes & SFGAO_FOLDER, folderB = b->FAttributes & SFGAO_FOLDER;
                r = folderA != folderB ? (folderA ? -1 : 1) : CompareItemNames(a->FRelative[0], b->FRelative[0]);
            }
            return r == 0 ? 0 : r == 1 ? 1 : -1;
        },
        0, false);
}

// An empty mask list matches nothing. "*.*" matches only names with a dot, e.g. "notes.txt" but
// not "Makefile"; other masks go to MatchesMask.
bool TShellTree::MatchesFileMask(const std::string& Name) const {
    for (const std::string& mask : FFileMask) {
        if (mask == "*") return true;
        if (mask == "*.*") {
            if (Name.find('.') != std::string::npos) return true;
            continue;
        }
        if (MatchesMask(Name, mask)) return true;
    }
    return false;
}

void TShellTree::MonitorChanged(TShellnode* Node) {
    // Ignored unless FUpdAutoThread is set. Only the node itself is re-read, with ShellOwner
    // answering null meanwhile, and the flag is restored on exceptions too.
    if (!FUpdAutoThread) return;
    FOwnerCleared = true;
    try {
        RefreshNode(Node, false);
    } catch (...) {
        FOwnerCleared = false;
        throw;
    }
    FOwnerCleared = false;
}

// ---- Mounts -------------------------------------------------------------------------------------

void TShellTree::MountsChanged(const TMountChange& Change) {
    // Every cached folder was bound under the old desktop, so each one is dropped and rebound on
    // demand.
    FDesktop = NewDesktop();
    if (!FRootNode) return;
    for (TShellnode* n : Subtree(FRootNode)) {
        n->FFolder = nullptr;
        n->FFolderBound = false;
    }
    BeginNodeUpdate();
    // The desktop's drives follow the volumes; the drives that stay keep their nodes.
    if (FRootNode->FAbsolute.empty() && FRootNode->FEnumerated) PopulateNode(FRootNode, true);
    auto in = [](const std::vector<std::string>& List, const std::string& Path) {
        // An empty path never matches, so virtual nodes are never taken as mount points; a path
        // found in both lists counts as removed.
        return !Path.empty() && std::find(List.begin(), List.end(), Path) != List.end();
    };
    std::vector<std::pair<TShellnode*, bool>> changed;
    for (TShellnode* n : Subtree(FRootNode)) {
        std::string path = n->GetPath();
        if (in(Change.Removed, path))
            changed.push_back({n, false});
        else if (in(Change.Added, path))
            changed.push_back({n, true});
    }
    // A node emptied above may hold another changed one: deepest first.
    std::reverse(changed.begin(), changed.end());
    std::vector<TShellnode*> alive = Subtree(FRootNode);
    for (auto [node, arrival] : changed)
        if (std::find(alive.begin(), alive.end(), node) != alive.end()) ApplyMountChange(node, arrival);
    EndNodeUpdate();
}

void TShellTree::ApplyMountChange(TShellnode* Node, bool Arrival) {
    // The old watch stood on the other file system.
    Node->FMonitor.reset();
    Node->FMonitorStarted = false;
    // After a removal, or onto a collapsed node, the old children are dropped (the root stays
    // expanded). An expanded node that gains a mount keeps its children for PopulateNode to
    // reconcile.
    if (!Arrival || !Node->GetExpanded()) {
        if (Node->GetExpanded() && Node != FRootNode) Node->Collapse(false);
        Node->DeleteChildren();
    }
    Node->FEnumerated = false;
    Node->SetHasChildren(true);
    RefreshItem(Node);
    // The root and expanded nodes are read at once, with messages off, and keep an expand button
    // even when nothing was read.
    if (Node == FRootNode || (Arrival && Node->GetExpanded())) {
        bool messages = FShowMessages;
        FShowMessages = false;
        PopulateNode(Node, true);
        FShowMessages = messages;
        Node->SetHasChildren(true);
    }
}

void TShellTree::RefreshItem(TShellnode* Node) {
    std::shared_ptr<TShellFolder> folder = Node->GetParentFolder();
    std::string path = Node->GetPath();
    if (!folder || path.empty()) return;
    TItemIDList list;
    // The desktop parses the whole path; other folders parse only its last name.
    if (!folder->ParseDisplayName(folder->IsDesktop() ? path : ExtractFileName(path), list)) return;
    // A drive that is no longer one is no longer an item of the desktop.
    if (Node->GetParent() && list.size() != 1) return;
    Node->SetIDList(list);
    Node->FAttributes = folder->GetAttributesOf(list, kAttributeMask & ~SFGAO_HASSUBFOLDER);
    Node->SetText(Node->GetDisplayName());
    Node->UpdateIcons();
}

// ---- Renaming -----------------------------------------------------------------------------------

bool TShellTree::CanEdit(TTreeNode* Node) {
    auto* node = static_cast<TShellnode*>(Node);
    // Only items whose attributes allow renaming can be edited.
    return TCustomTreeView::CanEdit(Node) && node && (node->FAttributes & SFGAO_CANRENAME);
}

void TShellTree::Edit(const TTVItem& Item) {
    auto* node = static_cast<TShellnode*>(Item.hItem);
    // A null text means the edit was cancelled; OnEditingOver still fires.
    if (Item.pszText && node) {
        std::string s = Item.pszText;
        if (OnEdited) OnEdited(this, node, s);
        const std::string old = node->GetPath();
        const bool renaming = s != node->GetText();
        if (renaming && OnRenaming && !old.empty())
            OnRenaming(this, old, ExtractFilePath(ExcludeTrailingPathDelimiter(old)) + s);
        if (node->Rename(s)) {
            node->SetText(s);
            // OnRenamed gets the path the folder actually gave the item.
            if (renaming && OnRenamed && !old.empty()) OnRenamed(this, old, node->GetPath());
        }
    }
    if (OnEditingOver) OnEditingOver(this);
}

// ---- Menus, wheel, showing ----------------------------------------------------------------------

bool TShellTree::DoPopupMenu(TShellnode* Node) {
    if (!Node) return false;
    bool allow = true;
    // OnPopupMenu may veto the menu.
    if (OnPopupMenu) OnPopupMenu(Node, allow);
    return allow;
}

void TShellTree::WMContextMenu(TMessage& Message) {
    TPoint screen = LParamToPoint(Message.LParam);
    TShellnode* node;
    // (-1, -1) comes from the keyboard: the selected node is used, and the menu opens at the
    // middle of its text.
    if (screen.X == -1 && screen.Y == -1) {
        node = static_cast<TShellnode*>(GetSelected());
        if (node) {
            TRect r = node->DisplayRect(true);
            screen = ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
        }
    } else {
        TPoint client = ScreenToClient(screen);
        node = static_cast<TShellnode*>(GetNodeAt(client.X, client.Y));
    }
    // No node, or a vetoed menu, leaves the message unhandled.
    if (!DoPopupMenu(node)) return;
    Message.Result = 1;
    TTreeNode* previous = GetSelected();
    // The node is selected while its menu is up; the previous selection is restored afterwards if
    // it is still in the tree.
    node->SetSelected(true);
    if (FPopupMenuMode == pmm_PopupMenu) {
        if (TPopupMenu* menu = GetPopupMenu()) {
            menu->SetPopupComponent(this);
            menu->Popup(screen.X, screen.Y);
        }
    } else if (std::shared_ptr<TShellFolder> folder = node->GetParentFolder()) {
        ShowShellContextMenu(*folder, {node->FRelative}, 0, screen, ShellOwner());
    }
    // The menu's command may have changed the tree.
    if (previous && FRootNode) {
        std::vector<TShellnode*> alive = Subtree(FRootNode);
        if (std::find(alive.begin(), alive.end(), previous) != alive.end()) previous->SetSelected(true);
    }
}

void TShellTree::WMMouseWheel(TMessage& Message) {
    Integer delta = int16_t(Message.WParam >> 16);
    // Only a single notch (±120) pages, down for -120; every other delta is still marked handled
    // and does nothing.
    if (delta == -120)
        Perform(WM_VSCROLL, SB_PAGEDOWN, 0);
    else if (delta == 120)
        Perform(WM_VSCROLL, SB_PAGEUP, 0);
    Message.Result = 1;
}

void TShellTree::CMVisibleChanged(TMessage& Message) {
    TCustomTreeView::CMVisibleChanged(Message);
    // The owner window and the image list are taken again, and the whole tree is re-read.
    TakeOwnerWindow();
    if (FShowIcons) SetImages(SystemImageList(true));
    RefreshTree();
}

// ---- Properties ---------------------------------------------------------------------------------

void TShellTree::SetRootDir(const std::string& Value) {
    // Invalid or unchanged folders are ignored. Without a handle, or in PIDL mode, the folder is
    // only stored for InitRoot.
    std::string dir = NormalizeTreePath(Value);
    if (dir.empty() || dir == FRootDir) return;
    FRootDir = dir;
    if (HandleAllocated() && !FRootUsePIDL) Rebuild(rmRootDir);
}

void TShellTree::SetRootPIDL(TPidls Value) {
    if (Value == FRootPIDL) return;
    FRootPIDL = Value;
    if (HandleAllocated() && FRootUsePIDL) Rebuild(rmPidl);
}

void TShellTree::SetRootUsePIDL(bool Value) {
    if (Value == FRootUsePIDL) return;
    FRootUsePIDL = Value;
    // Always asks for a rebuild; Rebuild does nothing without a handle.
    Rebuild(rmCreate);
}

void TShellTree::SetUserDefinedRoot(const TItemIDList& Value) {
    // Always stored; rebuilt only when the user-defined root is the one in use.
    FUserRoot = Value;
    if (FRootUsePIDL && FRootPIDL == PIDL_USERDEFINED) Rebuild(rmPidl);
}

void TShellTree::SetOptions(TVisOptions Value) {
    // Attribute changes are always watched. Running monitors that have not failed get the new
    // filter, and later ones take it from FNotifyFilter.
    Cardinal filter = FILE_NOTIFY_CHANGE_ATTRIBUTES;
    if (Value.Contains(TF_FOLDERS)) filter |= FILE_NOTIFY_CHANGE_DIR_NAME;
    if (Value.Contains(TF_NONFOLDERS)) filter |= FILE_NOTIFY_CHANGE_FILE_NAME;
    if (filter != FNotifyFilter) {
        FNotifyFilter = filter;
        for (TShellnode* n : Subtree(FRootNode))
            if (n->FMonitor && !n->FMonitor->GetFailed()) n->FMonitor->SetFilter(filter);
    }
    if (Value != FOptions) {
        FOptions = Value;
        if (HandleAllocated()) RefreshTree();
    }
}

void TShellTree::SetShowIcons(bool Value) {
    FShowIcons = Value;
    // While the component is being read, the value is only stored, and InitImageList applies it.
    if (!GetComponentState().Contains(csReading)) SetImages(Value ? SystemImageList(true) : nullptr);
}

void TShellTree::SetShowVirtualFolders(bool Value) {
    FShowVirtualFolders = Value;
    if (!GetComponentState().Contains(csReading)) RefreshTree();
}

void TShellTree::SetShowSharedOverlay(bool Value) {
    FShowSharedOverlay = Value;
    RefreshTree();
}

void TShellTree::SetShowLinkOverlay(bool Value) {
    FShowLinkOverlay = Value;
    RefreshTree();
}

std::string TShellTree::GetFileMask() const {
    std::string mask;
    // Joins the pieces with ";".
    for (const std::string& m : FFileMask) mask += (mask.empty() ? "" : ";") + m;
    return mask;
}

void TShellTree::SetFileMask(const std::string& Value) {
    std::string text = Trim(Value);
    // Empty text means "*.*". Pieces are trimmed and empty ones dropped: " *.txt; ;*.md " gives
    // *.txt and *.md, read back as "*.txt;*.md". The last piece ends at the text's end, and start
    // then passes it, ending the loop.
    if (text.empty()) text = "*.*";
    FFileMask.clear();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        std::string piece = Trim(text.substr(start, end - start));
        if (!piece.empty()) FFileMask.push_back(piece);
        start = end + 1;
    }
    if (FOptions.Contains(TF_NONFOLDERS)) RefreshTree();
}

void TShellTree::SetFileMaskUse(bool Value) {
    FFileMaskUse = Value;
    if (FOptions.Contains(TF_NONFOLDERS)) RefreshTree();
}

void TShellTree::SetFileSortType(TFileSortType Value) {
    FFileSortType = Value;
    // Only re-sorts, without reading any folder again.
    for (TShellnode* n : Subtree(FRootNode)) SortChildren(n);
}

void TShellTree::SetFileSortOrder(TFileSortOrder Value) {
    FFileSortOrder = Value;
    for (TShellnode* n : Subtree(FRootNode)) SortChildren(n);
}
