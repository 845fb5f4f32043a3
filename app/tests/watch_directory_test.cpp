// The watch-folder tool on a real folder with real change notifications: a new image is shown
// (through the window's service), a text file is not, and a file still being written is shown
// only once it is closed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dialogs/file_ops_window.h"
#include "dialogs/watch_directory.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/exceptions.h"
#include "framework/file_utils.h"
#include "framework/std_controls.h"
#include "framework/testing/ui_test.h"
#include "framework/tests/scratch_folder.h"

namespace {

class WatchDirectoryTest : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        uitest::Start();
        TFileOpsWindow& w = FileOpsWindow();
        w.DirectShow = [this](const std::string& Name, bool) { shown_.push_back(Name); };
        w.UpdateGridDirectory = [this](bool) { ++relisted_; };
        w.InModalDialog = [this] { return modal_; };
        dialogs_.OnUnexpected = [](const TDialogRequest& r) {
            ADD_FAILURE() << "unexpected dialog: " << r.Text << " " << r.DialogClass;
            throw EAbort("unexpected");
        };
        watch_ = new Tdlgwatchdirectory(nullptr);
        for (const char* f : {"b.jpg", "c.jpg"}) Write(f, "old");
    }
    void TearDown() override {
        watch_->Free();
        WatchingDirectory() = false;
        FileOpsWindow() = TFileOpsWindow{};
        ScratchFolderTest::TearDown();
    }
    void Write(const std::string& Name, const std::string& Content) { std::ofstream(dir_ + Name) << Content; }
    // Shows the tool, sets the box and the folder, presses OK; the modal result.
    TModalResult Show(bool Watch, const std::string& Folder, std::vector<Integer> Answers = {}) {
        dialogs_.AnswerForm(mrCancel, [&](TCustomForm*) {
            watch_->chkwatchdirectory->SetChecked(Watch);
            EXPECT_EQ(watch_->edtWatchDir->GetEnabled(), Watch);
            watch_->edtWatchDir->SetText(Folder);
            watch_->BitBtn1->Click();
        });
        for (Integer a : Answers) dialogs_.Answer(a);
        return watch_->ShowModal();
    }

    TScriptedDialogs dialogs_;
    Tdlgwatchdirectory* watch_ = nullptr;
    std::vector<std::string> shown_;
    int relisted_ = 0;
    bool modal_ = false;
};

}  // namespace

TEST_F(WatchDirectoryTest, ANewImageIsShownAtOnceAndATextFileIsNot) {
    ASSERT_EQ(Show(true, dir_), mrOk);
    EXPECT_TRUE(WatchingDirectory());
    EXPECT_EQ(watch_->lbxstate, (std::vector<std::string>{"b.jpg", "c.jpg"}));

    Write("a.jpg", "new");
    ASSERT_TRUE(uitest::WaitUntil([&] { return !shown_.empty(); }));
    EXPECT_EQ(shown_, (std::vector<std::string>{dir_ + "a.jpg"}));
    EXPECT_GE(relisted_, 1);

    // A text file changes nothing; the next image, last in order, is the one shown.
    Write("note.txt", "text");
    Write("d.JPG", "new");
    ASSERT_TRUE(uitest::WaitUntil([&] { return shown_.size() == 2; }));
    EXPECT_EQ(shown_.back(), dir_ + "d.JPG");

    // Inside a dialog of the window nothing is shown.
    modal_ = true;
    Write("e.jpg", "new");
    watch_->FileNotifyNotify(watch_->FileNotify, fnoFile);
    EXPECT_EQ(shown_.size(), 2u);
}

TEST_F(WatchDirectoryTest, AFileStillBeingWrittenIsShownOnceItIsClosed) {
    ASSERT_EQ(Show(true, dir_), mrOk);
    {
        std::ofstream big(dir_ + "big.png");
        big << std::string(100000, 'x');
        big.flush();
        watch_->FileNotifyNotify(watch_->FileNotify, fnoFile);  // held open: not yet
        EXPECT_TRUE(shown_.empty());
        EXPECT_EQ(watch_->lbxstate.size(), 2u);
        big << std::string(100000, 'y');
    }
    ASSERT_TRUE(uitest::WaitUntil([&] { return !shown_.empty(); }));
    EXPECT_EQ(shown_, (std::vector<std::string>{dir_ + "big.png"}));
    EXPECT_EQ(std::filesystem::file_size(dir_ + "big.png"), 200000u);
}

TEST_F(WatchDirectoryTest, AMissingFolderIsRefusedAndUncheckingStopsWatching) {
    EXPECT_EQ(Show(true, "", {mrOk}), mrCancel);
    EXPECT_EQ(dialogs_.Requests().back().Text, "You have not entered a directory to watch!");
    EXPECT_EQ(Show(true, dir_ + "missing", {mrOk}), mrCancel);
    EXPECT_EQ(dialogs_.Requests().back().Text, "The directory you have entered cannot be located!");
    EXPECT_FALSE(WatchingDirectory());

    ASSERT_EQ(Show(true, dir_), mrOk);
    ASSERT_EQ(Show(false, dir_), mrOk);
    EXPECT_FALSE(WatchingDirectory());
    EXPECT_EQ(watch_->FileNotify->GetFolder(), "");
}

// Opened again while it watches, another folder typed and Cancel pressed: the watched folder and
// the names of its new images stay as they were.
TEST_F(WatchDirectoryTest, CancelLeavesTheWatchedFolderAsItWas) {
    ASSERT_EQ(Show(true, dir_), mrOk);
    const std::string other = dir_ + "other/";
    ASSERT_TRUE(ForceDirectories(other));
    dialogs_.AnswerForm(mrCancel, [&](TCustomForm*) {
        watch_->edtWatchDir->SetText(other);
        watch_->BitBtn2->Click();
    });
    EXPECT_EQ(watch_->ShowModal(), mrCancel);
    EXPECT_TRUE(WatchingDirectory());
    EXPECT_EQ(watch_->FileNotify->GetFolder(), dir_);

    Write("a.jpg", "new");
    ASSERT_TRUE(uitest::WaitUntil([&] { return !shown_.empty(); }));
    EXPECT_EQ(shown_, (std::vector<std::string>{dir_ + "a.jpg"}));
}
