// The folder browse dialog, answered through the scripted dialog service over a desktop of our
// own (home is a scratch folder).

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "components/browse_folder.h"
#include "components/shell_tree.h"
#include "framework/dialog_service.h"
#include "framework/std_controls.h"
#include "framework/tests/window_fixture.h"

namespace {

namespace fs = std::filesystem;

// Paths longer than 35 characters lose elements after the leading "/" one by one, shown as "/...",
// until they fit. "/home/ann/Pictures/holidays/2023/summer" is 39 long and would be 38 without
// "home", so it is shown at 34 without "ann" too. A path of a single element is never shortened.
TEST(BrowseFolderPath, StatusPathIsShortenedFromTheSecondElement) {
    struct Case {
        const char* Path;
        const char* Shown;
    } cases[] = {
        {"/home/ann/Pictures", "/home/ann/Pictures"},
        {"/home/ann/Pictures/holidays/2023/summer", "/.../Pictures/holidays/2023/summer"},
        {"/home/ann/a/b/c/d/e/f/g/h/i/j/k/l/m/n", "/.../a/b/c/d/e/f/g/h/i/j/k/l/m/n"},
        {"/media/ann/photographs-of-the-family/2024/summer/beach", "/.../2024/summer/beach"},
        // Three elements left: longer than 35 rather than losing the name.
        {"/home/a-very-long-folder-name-that-stays-whole", "/.../a-very-long-folder-name-that-stays-whole"},
        {"/averyveryveryveryveryverylongnamethatisalone", "/averyveryveryveryveryverylongnamethatisalone"},
    };
    for (const Case& c : cases) EXPECT_EQ(ShortenBrowsePath(c.Path), c.Shown) << c.Path;
}

// Flag sets and root folders are checked against fixed numbers; foDesktopExpanded has no folder
// number of its own and gives -1.
TEST(BrowseFolderPath, FlagBitsAndRoots) {
    EXPECT_EQ(BrowseInfoFlagBits({bfFileSysDirsOnly, bfStatusText}), 0x0005u);
    EXPECT_EQ(BrowseInfoFlagBits({bfBrowseForComputer, bfBrowseForPrinter, bfFileSysAncestors}), 0x3008u);
    EXPECT_EQ(RootFolderCSIDL(foDesktopExpanded), -1);
    EXPECT_EQ(RootFolderCSIDL(foPersonal), 5);
    EXPECT_EQ(RootFolderCSIDL(foTemplates), 21);
}

class BrowseFolderTest : public WindowTest {
protected:
    // The scratch folder carries the process id, so runs going on at once do not share it. The
    // tree's desktop is built from a one-entry mount table and the scratch home, so the dialog
    // lists only those folders. The form is shown before the component is made, so it is the
    // active form the dialog is placed over.
    void SetUp() override {
        WindowTest::SetUp();
        dir_ = fs::temp_directory_path().string() + "/lumora-browse-" + std::to_string(getpid());
        home_ = dir_ + "/home";
        for (const char* f : {"home/Photos/2024", "home/Music"}) fs::create_directories(dir_ + "/" + f);
        std::vector<TMountEntry> table{{"/", "/dev/sda1", "ext4"}};
        TShellTree::SetDesktopProviderForTesting([this, table] { return TShellFolder::Desktop(table, home_); });
        uitest::ShowForm(Form);
        browse_ = new TBrowseFolder(Form);
    }
    // The desktop provider is static, so it is cleared here and does not outlive this fixture; the
    // folder is removed last, once the windows are gone.
    void TearDown() override {
        WindowTest::TearDown();
        TShellTree::SetDesktopProviderForTesting(nullptr);
        fs::remove_all(dir_);
    }
    // Null when the modal form is not the browse dialog, which the callers assert against.
    static TBrowseFolderForm* Dialog(TCustomForm* F) { return dynamic_cast<TBrowseFolderForm*>(F); }
    // Selecting through the tree, as a user would, is what drives the dialog's selection event,
    // its OK state and the folder it answers.
    static void Select(TBrowseFolderForm* D, const std::string& Path) { D->FolderTree->SetPath(Path); }

    // Each Execute shows the dialog modally; the scripted service runs the lambda given to
    // AnswerForm on the open form, then closes it with the given result.
    TScriptedDialogs dialogs_;
    std::string dir_, home_;
    TBrowseFolder* browse_ = nullptr;
};

TEST_F(BrowseFolderTest, OpensOnTheDirectoryAndAnswersTheFolderChosen) {
    browse_->SetDirectory(home_ + "/Photos");
    browse_->SetTitle("Choose a folder");
    browse_->SetShowPathInStatusArea(true);
    std::vector<std::string> seen;
    HWND initialized = nullptr;
    // The handle passed to the events is the dialog form itself, as the check against d inside the
    // answer shows.
    browse_->OnInitialized = [&](TBrowseFolder*, HWND Dialog) { initialized = Dialog; };
    browse_->OnSelectionChanged = [&](TBrowseFolder*, HWND, PItemIDList List, const std::string& Dir) {
        seen.push_back(Dir);
        EXPECT_NE(List, nullptr);
    };
    std::string statusOnOpen, title;
    // These checks run while the dialog is open, the only time GetDialog answers it; afterwards it
    // is null again.
    dialogs_.AnswerForm(mrOk, [&](TCustomForm* F) {
        TBrowseFolderForm* d = Dialog(F);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(initialized, d);
        EXPECT_EQ(browse_->GetDialog(), d);
        title = d->lblTitle->GetCaption();
        statusOnOpen = d->lblStatus->GetCaption();
        EXPECT_TRUE(d->btnOK->GetEnabled());
        Select(d, home_ + "/Photos/2024");
    });
    ASSERT_TRUE(browse_->Execute());
    EXPECT_EQ(browse_->GetDirectory(), home_ + "/Photos/2024");
    EXPECT_EQ(title, "Choose a folder");
    // The status line opens on the starting directory, shortened as ShortenBrowsePath does.
    EXPECT_EQ(statusOnOpen, ShortenBrowsePath(home_ + "/Photos"));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), home_ + "/Photos/2024");
    EXPECT_EQ(browse_->GetDialog(), nullptr);
    // Centred across the form that was active, a quarter of its height down.
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
}

// Cancel keeps the directory although Music was selected in the dialog.
TEST_F(BrowseFolderTest, CancelAndAMissingDirectoryKeepTheDirectory) {
    browse_->SetDirectory(home_ + "/Photos");
    dialogs_.AnswerForm(mrCancel, [&](TCustomForm* F) { Select(Dialog(F), home_ + "/Music"); });
    EXPECT_FALSE(browse_->Execute());
    EXPECT_EQ(browse_->GetDirectory(), home_ + "/Photos");

    // A folder that does not exist: the dialog opens on the root, which has no path, so OK is off
    // and OK pressed anyway chooses nothing.
    browse_->SetDirectory(home_ + "/gone");
    // Starts true so the check below fails if the answer never ran; when nothing is selected only
    // the OK state is checked.
    bool okEnabled = true;
    TTreeNode* selected = nullptr;
    dialogs_.AnswerForm(mrOk, [&](TCustomForm* F) {
        TBrowseFolderForm* d = Dialog(F);
        okEnabled = d->btnOK->GetEnabled();
        selected = d->FolderTree->GetSelected();
        if (selected) {
            EXPECT_EQ(selected, d->FolderTree->GetRootNode());
        }
    });
    EXPECT_FALSE(browse_->Execute());
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(browse_->GetDirectory(), home_ + "/gone");
}

TEST_F(BrowseFolderTest, TheExtraCheckBoxAndPushButton) {
    browse_->SetCustomButtonVisible(true);
    browse_->SetCustomButtonType(btCheckBox);
    browse_->SetCustomButtonCaption("Include subfolders");
    // Width 0 leaves the box at its default of 75, so it sits at 12,270 and is 75 by 23.
    browse_->SetCustomButtonWidth(0);
    browse_->SetSyncCustomButton(true);
    browse_->SetDirectory(home_ + "/gone");
    dialogs_.AnswerForm(mrOk, [&](TCustomForm* F) {
        TBrowseFolderForm* d = Dialog(F);
        auto* box = dynamic_cast<TCheckBox*>(d->CustomButton);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetTag(), BROWSE_CUSTOM_BUTTON_ID);
        EXPECT_EQ(box->GetBoundsRect(), (TRect{12, 270, 12 + 75, 270 + 23}));
        EXPECT_EQ(box->GetCaption(), "Include subfolders");
        EXPECT_FALSE(box->GetEnabled());  // follows OK: the root has no path
        Select(d, home_ + "/Music");
        EXPECT_TRUE(box->GetEnabled());
        browse_->SetCustomButtonCaption("Recurse");
        EXPECT_EQ(box->GetCaption(), "Recurse");
        box->SetChecked(true);
    });
    ASSERT_TRUE(browse_->Execute());
    EXPECT_TRUE(browse_->GetCustomButtonChecked());
    EXPECT_EQ(browse_->GetDirectory(), home_ + "/Music");

    // A push button fires its event with the dialog; Cancel keeps the check box state.
    browse_->SetCustomButtonType(btPushButton);
    browse_->SetCustomButtonChecked(false);
    HWND clicked = nullptr;
    browse_->OnCustomButtonClick = [&](TBrowseFolder*, HWND Dialog) { clicked = Dialog; };
    TCustomForm* shown = nullptr;
    dialogs_.AnswerForm(mrCancel, [&](TCustomForm* F) {
        shown = F;
        auto* button = dynamic_cast<TButton*>(Dialog(F)->CustomButton);
        ASSERT_NE(button, nullptr);
        button->Click();
    });
    EXPECT_FALSE(browse_->Execute());
    // The push button's event receives the open dialog form as its handle.
    EXPECT_EQ(clicked, shown);
    EXPECT_FALSE(browse_->GetCustomButtonChecked());
}

// The dialog's left edge centres it across the active form, and its top lies a quarter of the
// form's height below the form's top, in whole numbers. For example, over a form at left 100 and
// 600 wide, a dialog 400 wide starts at 100 + 100 = 200.
TEST_F(BrowseFolderTest, CentredOnTheActiveForm) {
    TRect placed;
    dialogs_.AnswerForm(mrCancel, [&](TCustomForm* F) { placed = F->GetBoundsRect(); });
    browse_->Execute();
    TRect over = Form->GetBoundsRect();
    EXPECT_EQ(placed.Left, over.Left + (over.Width() - placed.Width()) / 2);
    EXPECT_EQ(placed.Top, over.Top + over.Height() / 4);
}

}  // namespace
