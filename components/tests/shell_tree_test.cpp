/*
 * Tests for a shell folder tree. A fixture builds a scratch folder holding a "home" and a volume,
 * and installs a desktop provider built from a mount table. Each test makes a tree on the form and
 * drives it through paths, options, label edits, mount changes or real filesystem changes, then
 * checks node texts, order, expansion and monitors. Refreshes driven by the monitors are awaited
 * by running the event loop until a condition holds. A capability-dropping guard lets one test
 * meet permission denials even as root, and the last test checks expanded nodes against find's
 * listing.
 */
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "components/shell_tree.h"
#include "framework/tests/window_fixture.h"
#include "platform/change_notify.h"

namespace {

namespace fs = std::filesystem;

// The tree with its end-of-editing handler reachable.
class TTestShellTree : public TShellTree {
public:
    using TShellTree::CanEdit;
    using TShellTree::TShellTree;
    // Packs the node and the new text into a TTVItem and hands it to Edit, as the control would
    // when editing ends; the tests pass nullptr to stand for a cancelled edit.
    void EndLabelEdit(TTreeNode* Node, const char* Text) {
        TTVItem item;
        item.hItem = Node;
        item.pszText = Text;
        Edit(item);
    }
};

// Collects the direct children's texts in tree order, so comparisons check sorting as well as
// membership.
std::vector<std::string> ChildTexts(TTreeNode* Node) {
    std::vector<std::string> texts;
    for (Integer i = 0; i < Node->GetCount(); ++i) texts.push_back(Node->GetItem(i)->GetText());
    return texts;
}

// Exact, case-sensitive search among direct children; a null Node or no match yields nullptr, so
// nested calls such as Child(Child(...)) give nullptr when a parent is missing.
TShellnode* Child(TTreeNode* Node, const std::string& Text) {
    for (Integer i = 0; Node && i < Node->GetCount(); ++i)
        if (Node->GetItem(i)->GetText() == Text) return static_cast<TShellnode*>(Node->GetItem(i));
    return nullptr;
}

// A form with a folder tree over a desktop of our own: home is the scratch folder's "home", and
// the mount table holds "/" and a volume "vol" beside it.
class ShellTreeTest : public WindowTest {
protected:
    // Layout: home with Photos/2024, Photos/2025, empty, .hidden/inner and a file note.txt, plus
    // vol/sub beside home.
    void SetUp() override {
        WindowTest::SetUp();
        std::string tmpl = fs::temp_directory_path().string() + "/lumora-tree-XXXXXX";
        // mkdtemp rewrites the XXXXXX in place, so tmpl then holds the created folder's real name.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl + "/";
        home_ = dir_ + "home";
        for (const char* f : {"home/Photos/2024", "home/Photos/2025", "home/empty", "home/.hidden/inner", "vol/sub"})
            fs::create_directories(dir_ + f);
        // With folders-only options this file never appears, which the child lists below rely on.
        std::ofstream(home_ + "/note.txt") << "x";
        table_ = {{"/", "/dev/sda1", "ext4"}, {dir_ + "vol", "/dev/sdz1", "ext4"}};
        // The lambda captures this, not a copy of the table, so later edits to table_ reach every
        // desktop built afterwards; MountChangesTouchOnlyTheirVolumes depends on this.
        TShellTree::SetDesktopProviderForTesting([this] { return TShellFolder::Desktop(table_, home_); });
    }
    void TearDown() override {
        WindowTest::TearDown();
        // The provider is cleared so later tests do not reach this fixture's freed members.
        TShellTree::SetDesktopProviderForTesting(nullptr);
        std::error_code ec;
        // Restores permissions a test removed (chmod 0 in AnUnreadableFolderHasNoChildren) so
        // remove_all can enter and delete every folder; errors are ignored through ec.
        for (auto& e : fs::recursive_directory_iterator(dir_, ec)) chmod(e.path().c_str(), 0755);
        fs::remove_all(dir_, ec);
    }
    // Show=false leaves the window unallocated, which
    // APathSetBeforeTheWindowExistsIsAppliedWhenItIsMade needs.
    TTestShellTree* MakeTree(bool Show = true) {
        tree_ = new TTestShellTree(Form);
        tree_->SetParent(Form);
        tree_->SetBounds(0, 0, 300, 280);
        if (Show) uitest::ShowForm(Form);
        return tree_;
    }
    TShellnode* HomeNode() { return Child(tree_->GetRootNode(), "Home"); }
    // Runs the loop until the condition holds (the monitors' calls run on the way).
    static bool Eventually(const std::function<bool()>& Condition) { return uitest::WaitUntil(Condition); }

    std::string dir_, home_;
    std::vector<TMountEntry> table_;
    TTestShellTree* tree_ = nullptr;
};

TEST(NormalizeTreePath, KeepsTheNearestExistingFolder) {
    std::string tmpl = fs::temp_directory_path().string() + "/lumora-norm-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    fs::create_directories(tmpl + "/a/b");
    std::ofstream(tmpl + "/a/file.txt") << "x";
    struct Case {
        std::string In, Out;
    } cases[] = {
        {"", ""},
        {"relative/path", ""},
        {"/", "/"},
        {tmpl + "/a/b", tmpl + "/a/b"},
        {tmpl + "/a/b/", tmpl + "/a/b"},
        {tmpl + "/a/b//", tmpl + "/a/b/"},  // one trailing "/" goes
        {tmpl + "/a/missing/deeper/", tmpl + "/a"},
        {tmpl + "/a/file.txt", tmpl + "/a"},
        {"/no-such-folder-anywhere/x", "/"},
    };
    // Streaming c.In names the failing input, since several cases share one loop.
    for (const Case& c : cases) EXPECT_EQ(NormalizeTreePath(c.In), c.Out) << c.In;
    fs::remove_all(tmpl);
}

TEST_F(ShellTreeTest, TheDesktopHoldsHomeRootAndVolumesAndItsPathIsEmpty) {
    MakeTree();
    TShellnode* root = tree_->GetRootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetText(), "Desktop");
    EXPECT_TRUE(root->GetExpanded());
    // The order is fixed: Home, then the root file system, then the volume from the mount table.
    EXPECT_EQ(ChildTexts(root), (std::vector<std::string>{"Home", "File System", "vol"}));
    EXPECT_EQ(tree_->GetSelected(), root);
    EXPECT_EQ(tree_->GetPath(), "");  // the desktop is virtual
    // Home shows an expand button before it is read; "empty" has none.
    TShellnode* home = HomeNode();
    // The node reports children before its folder is read, so the button appears without listing
    // home.
    EXPECT_TRUE(home->GetHasChildren());
    home->Expand(false);
    // "empty" sorts before "Photos" although byte order would put "P" first, so the ordering
    // ignores case; .hidden and note.txt are filtered out under the default options.
    EXPECT_EQ(ChildTexts(home), (std::vector<std::string>{"empty", "Photos"}));
    EXPECT_FALSE(Child(home, "empty")->GetHasChildren());
    EXPECT_TRUE(Child(home, "Photos")->GetHasChildren());
}

TEST_F(ShellTreeTest, PathSelectsTheFolderOrItsNearestParentOrTheRoot) {
    MakeTree();
    tree_->SetPath(home_ + "/Photos/2024");
    EXPECT_EQ(tree_->GetPath(), home_ + "/Photos/2024");
    EXPECT_EQ(tree_->GetSelected()->GetText(), "2024");
    // Selecting a deep path expands every ancestor on the way.
    EXPECT_TRUE(Child(HomeNode(), "Photos")->GetExpanded());

    fs::remove_all(home_ + "/Photos/2025");
    tree_->SetPath(home_ + "/Photos/2025/gone/deeper");
    // 2025 is gone, so the path falls back to its nearest existing ancestor, Photos.
    EXPECT_EQ(tree_->GetPath(), home_ + "/Photos");

    tree_->SetPath("");
    EXPECT_EQ(tree_->GetSelected(), tree_->GetRootNode());
    EXPECT_EQ(tree_->GetPath(), "");

    // A path inside a volume goes through the volume's own drive.
    tree_->SetPath(dir_ + "vol/sub");
    EXPECT_EQ(tree_->GetPath(), dir_ + "vol/sub");
    // The selected node hangs under the "vol" drive, not under "File System", even though "/" also
    // contains it.
    EXPECT_EQ(tree_->GetSelected()->GetParent()->GetText(), "vol");

    // Paths are not cut at any length.
    std::string deep = home_ + "/Photos";
    // Six components of 60 characters each, about 366 characters beyond Photos.
    for (char c = 'a'; c < 'g'; ++c) deep += "/" + std::string(60, c);
    fs::create_directories(deep);
    tree_->SetPath(deep);
    EXPECT_EQ(tree_->GetPath(), deep);
}

TEST_F(ShellTreeTest, APathSetBeforeTheWindowExistsIsAppliedWhenItIsMade) {
    MakeTree(false);
    EXPECT_FALSE(tree_->HandleAllocated());
    tree_->SetPath(home_ + "/Photos/2025");
    // Until the window exists the path is only stored and the getter still reports the virtual
    // desktop.
    EXPECT_EQ(tree_->GetPath(), "");
    uitest::ShowForm(Form);
    EXPECT_EQ(tree_->GetPath(), home_ + "/Photos/2025");
}

// UpdAuto and UpdAutoThread are toggled separately: with the first off, re-expanding does not
// re-read, and the second alone decides whether the monitor refreshes.
TEST_F(ShellTreeTest, WithoutUpdAutoAFolderIsReadOnceButItsMonitorStillRefreshesIt) {
    MakeTree();
    tree_->SetUpdAuto(false);
    TShellnode* home = HomeNode();
    home->Expand(false);
    TShellnode* photos = Child(home, "Photos");
    photos->Expand(false);
    photos->Collapse(false);

    // Not watched: collapsing and expanding again does not read the folder again.
    tree_->SetUpdAutoThread(false);
    fs::create_directory(home_ + "/Photos/2026");
    // The wait gives a monitor time to act, had one been active, so the unchanged listing proves
    // no refresh happened.
    uitest::Wait(300);
    photos->Expand(false);
    EXPECT_EQ(ChildTexts(photos), (std::vector<std::string>{"2024", "2025"}));

    // Watched: the monitor re-reads it.
    tree_->SetUpdAutoThread(true);
    fs::create_directory(home_ + "/Photos/2027");
    EXPECT_TRUE(Eventually([&] { return ChildTexts(photos).size() == 4; }));
    // The monitor's re-read also picks up 2026, made while unwatched, giving four entries.
    EXPECT_EQ(ChildTexts(photos), (std::vector<std::string>{"2024", "2025", "2026", "2027"}));
}

TEST_F(ShellTreeTest, TheFirstSubfolderBringsTheExpandButtonAndTheLastOneTakesItAway) {
    MakeTree();
    HomeNode()->Expand(false);
    TShellnode* empty = Child(HomeNode(), "empty");
    ASSERT_FALSE(empty->GetHasChildren());
    // A folder without children still gets its own monitor, which is what can later turn its
    // button on.
    ASSERT_NE(empty->GetMonitor(), nullptr);
    fs::create_directory(home_ + "/empty/first");
    EXPECT_TRUE(Eventually([&] { return empty->GetHasChildren(); }));
    fs::remove(home_ + "/empty/first");
    EXPECT_TRUE(Eventually([&] { return !empty->GetHasChildren(); }));
}

TEST_F(ShellTreeTest, AFolderDeletedWhileExpandedGoesWithItsSubtreeAndMonitors) {
    MakeTree();
    tree_->SetPath(home_ + "/Photos/2024");
    fs::create_directories(home_ + "/Photos/2024/a/b");
    TShellnode* photos = Child(HomeNode(), "Photos");
    TShellnode* year = Child(photos, "2024");
    // SetPath expanded 2024, so its monitor adds "a" once the folder appears.
    EXPECT_TRUE(Eventually([&] { return year->GetCount() == 1; }));
    Child(year, "a")->Expand(false);
    // Subscriptions are counted after expanding "a" so that its monitor and 2024's are included in
    // the baseline.
    size_t before = ChangeNotifier().SubscriptionCount();
    fs::remove_all(home_ + "/Photos/2024");
    EXPECT_TRUE(Eventually([&] { return Child(photos, "2024") == nullptr; }));
    // Removing the subtree must release the monitors of 2024 and its expanded children.
    EXPECT_LT(ChangeNotifier().SubscriptionCount(), before);
    // Folders made and deleted while nodes expand and go.
    for (int round = 0; round < 20; ++round) {
        fs::create_directories(home_ + "/Photos/r/s");
        photos->Expand(false);
        // The node may already be gone, or not yet listed, when this runs; the if covers both.
        if (TShellnode* r = Child(photos, "r")) r->Expand(false);
        fs::remove_all(home_ + "/Photos/r");
        // Processing events between rounds lets monitor callbacks interleave with the expansions.
        uitest::ProcessEvents();
    }
    EXPECT_TRUE(Eventually([&] { return Child(photos, "r") == nullptr; }));
}

TEST_F(ShellTreeTest, RenamingKeepsTheOldNameWhenRefused) {
    MakeTree();
    fs::create_directory(home_ + "/taken");
    tree_->SetPath(home_ + "/Photos/2024");
    TShellnode* photos = Child(HomeNode(), "Photos");
    ASSERT_TRUE(tree_->CanEdit(photos));
    // Home is a drive node; Photos is an ordinary folder.
    EXPECT_FALSE(tree_->CanEdit(HomeNode()));  // drives are not renamed

    int over = 0;
    tree_->OnEditingOver = [&](TObject*) { ++over; };
    // Refused in turn: a name a sibling already has, one holding a slash, an empty name and "..".
    for (const char* refused : {"taken", "a/b", "", ".."}) {
        tree_->EndLabelEdit(photos, refused);
        EXPECT_EQ(photos->GetText(), "Photos") << refused;
    }
    EXPECT_TRUE(fs::is_directory(home_ + "/Photos"));
    tree_->EndLabelEdit(photos, nullptr);  // cancelled
    // Four refusals plus the cancel: every end of editing fires OnEditingOver, whether or not it
    // renames.
    EXPECT_EQ(over, 5);

    std::vector<std::string> changes;
    tree_->OnChange = [&](TObject*, TTreeNode* n) { changes.push_back(n->GetText()); };
    tree_->EndLabelEdit(photos, "Pictures");
    EXPECT_EQ(photos->GetText(), "Pictures");
    EXPECT_TRUE(fs::is_directory(home_ + "/Pictures/2024"));
    EXPECT_EQ(tree_->GetPath(), home_ + "/Pictures/2024");  // the subtree follows
    // OnChange fires once for the rename, after which the children re-sort as empty, Pictures,
    // taken.
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_EQ(ChildTexts(HomeNode()), (std::vector<std::string>{"empty", "Pictures", "taken"}));
}

TEST_F(ShellTreeTest, HiddenFoldersAtRunTimeRefreshEveryExpandedNodeAndKeepTheFilters) {
    MakeTree();
    tree_->SetPath(home_ + "/Photos");
    TShellnode* home = HomeNode();
    TShellnode* photos = Child(home, "Photos");
    // The monitor reads the folder again, keeping the hidden one out.
    fs::create_directories(home_ + "/Photos/.cache");
    fs::create_directory(home_ + "/Photos/2026");
    // .cache was made before 2026, so once 2026 shows the same re-read has already filtered .cache
    // out.
    ASSERT_TRUE(Eventually([&] { return Child(photos, "2026") != nullptr; }));
    EXPECT_EQ(Child(photos, ".cache"), nullptr);
    EXPECT_EQ(Child(home, ".hidden"), nullptr);
    Cardinal filter = photos->GetMonitor()->GetFilter();
    tree_->SetOptions({TF_FOLDERS, TF_HIDDEN});
    // No wait is needed: changing the options re-reads every expanded node at once.
    EXPECT_NE(Child(home, ".hidden"), nullptr);
    EXPECT_NE(Child(photos, ".cache"), nullptr);
    // The hidden option changes what is listed, not what the monitor watches.
    EXPECT_EQ(photos->GetMonitor()->GetFilter(), filter);
    tree_->SetOptions({TF_FOLDERS});
    EXPECT_EQ(Child(home, ".hidden"), nullptr);
}

TEST_F(ShellTreeTest, FilesShowWithTheirMasksAndTheirMonitorsWatchFileNames) {
    MakeTree();
    std::ofstream(home_ + "/a.JPG") << "x";
    std::ofstream(home_ + "/abab") << "x";
    tree_->SetOptions({TF_FOLDERS, TF_NONFOLDERS});
    tree_->SetFileMask(" *.jpg ; ;*ab ");
    tree_->SetFileMaskUse(true);
    // Spaces around entries and empty entries are dropped: " *.jpg ; ;*ab " becomes "*.jpg;*ab".
    EXPECT_EQ(tree_->GetFileMask(), "*.jpg;*ab");
    TShellnode* home = HomeNode();
    home->Expand(false);
    // Folders first, then the files the masks let through (matched with backtracking).
    EXPECT_EQ(ChildTexts(home), (std::vector<std::string>{"empty", "Photos", "a.JPG", "abab"}));
    // Showing files adds file-name changes to the attribute and folder-name changes watched
    // before.
    EXPECT_EQ(home->GetMonitor()->GetFilter(),
              FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_FILE_NAME);
    std::ofstream(home_ + "/new.jpg") << "x";
    EXPECT_TRUE(Eventually([&] { return Child(home, "new.jpg") != nullptr; }));
    // An empty folder holding a file counts as having children.
    std::ofstream(home_ + "/empty/inside.jpg") << "x";
    EXPECT_TRUE(Eventually([&] { return Child(home, "empty")->GetHasChildren(); }));
}

TEST_F(ShellTreeTest, MountChangesTouchOnlyTheirVolumes) {
    fs::create_directories(dir_ + "vol2/data");
    fs::create_directories(home_ + "/mnt/medium/photos");
    MakeTree();
    TShellnode* root = tree_->GetRootNode();
    TShellnode* vol = Child(root, "vol");
    vol->Expand(false);
    TShellnode* sub = Child(vol, "sub");
    ASSERT_NE(sub, nullptr);
    tree_->SetPath(home_ + "/mnt/medium/photos");
    TShellnode* medium = Child(Child(HomeNode(), "mnt"), "medium");

    // A volume comes: it joins the desktop, the others keep their nodes.
    table_.push_back({dir_ + "vol2", "/dev/sdy1", "ext4"});
    // The argument holds added paths, then removed ones; table_ was extended first because the
    // provider rebuilds the desktop from it.
    tree_->MountsChanged({{dir_ + "vol2"}, {}});
    EXPECT_EQ(ChildTexts(root), (std::vector<std::string>{"Home", "File System", "vol", "vol2"}));
    // Pointer equality proves existing drives and their children were kept, not rebuilt.
    EXPECT_EQ(Child(root, "vol"), vol);
    EXPECT_EQ(Child(vol, "sub"), sub);
    EXPECT_TRUE(Child(root, "vol2")->GetHasChildren());

    // A medium is taken out of a folder in the tree: its node is emptied but stays expandable.
    tree_->MountsChanged({{}, {home_ + "/mnt/medium"}});
    EXPECT_EQ(medium->GetCount(), 0);
    // The medium's node drops its children but keeps the button, so expanding it later reads the
    // folder again.
    EXPECT_TRUE(medium->GetHasChildren());
    EXPECT_EQ(Child(vol, "sub"), sub);

    // A volume goes: its drive leaves the desktop.
    table_.pop_back();
    // The entry leaves table_ before the call, so the rebuilt desktop no longer lists vol2.
    tree_->MountsChanged({{}, {dir_ + "vol2"}});
    EXPECT_EQ(ChildTexts(root), (std::vector<std::string>{"Home", "File System", "vol"}));
}

TEST_F(ShellTreeTest, ManyWatchedFoldersStillRefresh) {
    // More folder monitors than a user may have inotify instances.
    for (int i = 0; i < 200; ++i) fs::create_directory(home_ + "/empty/f" + std::to_string(1000 + i));
    MakeTree();
    tree_->SetPath(home_ + "/empty");
    TShellnode* empty = Child(HomeNode(), "empty");
    // Names run f1000 to f1199, so the last one is f1199.
    ASSERT_EQ(empty->GetCount(), 200);
    for (Integer i = 0; i < empty->GetCount(); ++i) {
        auto* n = static_cast<TShellnode*>(empty->GetItem(i));
        ASSERT_NE(n->GetMonitor(), nullptr);
        EXPECT_FALSE(n->GetMonitor()->GetFailed());
    }
    TShellnode* last = Child(empty, "f1199");
    fs::create_directory(home_ + "/empty/f1199/new");
    // A change in the last folder still reaches its monitor with 200 monitors open.
    EXPECT_TRUE(Eventually([&] { return last->GetHasChildren(); }));
}

// While it lives, this thread reads only what the permission bits let it, also as root.
class TPermissionsApply {
public:
    TPermissionsApply() {
        // FSaved gets two data words because version 3 splits capabilities into two 32-bit halves;
        // both bits cleared below lie in the first.
        FOk = syscall(SYS_capget, &FHeader, FSaved) == 0;
        __user_cap_data_struct dropped[2] = {FSaved[0], FSaved[1]};
        dropped[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        // FOk is true only if reading and dropping both succeeded; pid 0 in FHeader means the
        // calling thread.
        FOk = FOk && syscall(SYS_capset, &FHeader, dropped) == 0;
    }
    ~TPermissionsApply() {
        // The saved sets are written back only when the drop took effect.
        if (FOk) syscall(SYS_capset, &FHeader, FSaved);
    }
    bool Ok() const { return FOk; }

private:
    __user_cap_header_struct FHeader{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct FSaved[2] = {};
    bool FOk = false;
};

TEST_F(ShellTreeTest, AnUnreadableFolderHasNoChildren) {
    TPermissionsApply permissions;
    // Without the drop, a root test run would still read the folder and the check would be
    // meaningless.
    if (!permissions.Ok()) GTEST_SKIP() << "capabilities cannot be dropped";
    MakeTree();
    tree_->SetPath(home_ + "/Photos");
    TShellnode* photos = Child(HomeNode(), "Photos");
    ASSERT_EQ(photos->GetCount(), 2);
    // Read again once it may no longer be read: the children it had go.
    chmod((home_ + "/Photos").c_str(), 0);
    photos->Collapse(false);
    // Collapsing and expanding forces a fresh read of the now unreadable folder.
    photos->Expand(false);
    EXPECT_EQ(photos->GetCount(), 0);
    EXPECT_FALSE(photos->GetHasChildren());
}

// Each expanded node's children against find's listing of its folder.
TEST_F(ShellTreeTest, ExpandedNodesListWhatFindLists) {
    fs::create_directories(home_ + "/Photos/2024/x y");
    // A name with a space tests the quoting below; a hidden name tests TF_HIDDEN.
    fs::create_directories(home_ + "/Photos/2024/.z");
    // The link points at Photos, so expanding it must list Photos' children, as find -L does.
    fs::create_directory_symlink(home_ + "/Photos", home_ + "/link");
    MakeTree();
    tree_->SetOptions({TF_FOLDERS, TF_HIDDEN});
    tree_->SetPath(home_ + "/Photos/2024");
    tree_->SetPath(home_ + "/link");
    int compared = 0;
    for (TShellnode* n : {HomeNode(), Child(HomeNode(), "Photos"), Child(Child(HomeNode(), "Photos"), "2024"),
                          Child(HomeNode(), "link")}) {
        ASSERT_NE(n, nullptr);
        ASSERT_TRUE(n->GetExpanded()) << n->GetText();
        // -L follows links, -type d keeps folders, and %f prints bare names, one per line.
        std::string command = "find -L '" + n->GetPath() + "' -mindepth 1 -maxdepth 1 -type d -printf '%f\\n'";
        FILE* p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::vector<std::string> expected;
        char line[4096];
        while (fgets(line, sizeof line, p)) {
            std::string s = line;
            // fgets keeps the newline; it is stripped so names compare exactly.
            if (!s.empty() && s.back() == '\n') s.pop_back();
            expected.push_back(s);
        }
        pclose(p);
        std::vector<std::string> ours = ChildTexts(n);
        // Both sides are sorted because the tree orders names differently from find.
        std::sort(expected.begin(), expected.end());
        std::sort(ours.begin(), ours.end());
        EXPECT_EQ(ours, expected) << n->GetPath();
        ++compared;
    }
    // Confirms all four nodes were compared rather than the loop stopping early.
    EXPECT_EQ(compared, 4);
    // The node for the symbolic link carries overlay index 1.
    EXPECT_EQ(Child(HomeNode(), "link")->GetOverlayIndex(), 1);
}

}  // namespace
