// The file information dialog on a window of the test's own: the facts of one file and of the
// selected files, the three-state attribute boxes and what OK writes, the progress of a large
// selection, and the description it stores.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "catalogue/descriptions.h"
#include "catalogue/file_record_comp.h"
#include "catalogue/temp_db.h"
#include "dialogs/file_info.h"
#include "dialogs/file_ops_window.h"
#include "dialogs/overwrite.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/exceptions.h"
#include "framework/std_controls.h"
#include "framework/string_list.h"
#include "framework/testing/ui_test.h"
#include "platform/tests/file_fixture.h"

namespace {

class FileInfoDialog : public FileTest {
protected:
    // Writes a description store file that holds only the header section and installs it before
    // the dialog is created. Creates a temp database and assigns it to the global dmTempDB.
    // Installs hooks on the file ops window so that the selection the dialog sees is whatever the
    // test puts in selection_.
    void SetUp() override {
        FileTest::SetUp();
        uitest::Start();
        Make(dir_ + "descrip.dat", "[Descriptions]\r\n");
        SetDescriptionStoreFile(dir_ + "descrip.dat");
        db_ = Create<TdmTempDB>(nullptr);
        dmTempDB = db_;
        TFileOpsWindow& w = FileOpsWindow();
        // The selection count is the size of selection_. Each record is built from its path, and
        // the lookup always reports success, so a path that does not exist still reaches the
        // dialog as a record.
        w.PrepareSelectedList = [this] { return Integer(selection_.size()); };
        w.SelectedFileRecord = [this](Integer Index, TFileRecord& Rec) {
            Rec = Record(selection_[Index]);
            return true;
        };
        // Each call is logged as "Message (Position/Max)", or as "hidden" when Show is false.
        // Returning false when Position equals cancelAt_ tells the dialog to cancel; the default
        // of -1 never matches a logged position.
        w.CancellableProgress = [this](bool Show, Integer Position, Integer Max, const std::string& Caption,
                                       const std::string& Message) {
            progress_.push_back(Show ? Message + " (" + std::to_string(Position) + "/" + std::to_string(Max) + ")"
                                     : std::string("hidden"));
            return Position != cancelAt_;
        };
        // Any dialog not queued beforehand with Answer fails the test and is aborted with EAbort.
        dialogs_.OnUnexpected = [](const TDialogRequest& r) {
            ADD_FAILURE() << "unexpected dialog: " << r.Text;
            throw EAbort("unexpected");
        };
        dlg_ = new TdlgFileInfo(nullptr);
    }
    // Frees the dialog while dmTempDB is still set, then restores a default window. It also clears
    // the static FocusDescription, so a description stored in one test cannot move the first focus
    // in the next.
    void TearDown() override {
        dlg_->Free();
        FileOpsWindow() = TFileOpsWindow{};
        ResetFileOpStates();
        TdlgFileInfo::FocusDescription = false;
        dmTempDB = nullptr;
        db_->Free();
        SetDescriptionStoreFile("");
        FileTest::TearDown();
    }
    // The record is cleared before it is filled, so no field carries over from an earlier value.
    static TFileRecord Record(const std::string& FullName) {
        TFileRecord rec;
        ClearFileRecord(rec);
        FileRecordFromPath(rec, FullName);
        return rec;
    }
    // Copies the memo's lines so a test can compare all of them at once.
    std::vector<std::string> Info() const {
        std::vector<std::string> lines;
        TStrings* l = dlg_->memfileinfo->GetLines();
        for (int i = 0; i < l->GetCount(); ++i) lines.push_back(l->Get(i));
        return lines;
    }
    static bool ReadOnly(const std::string& Name) { return FileIsReadOnly(Name); }

    TdmTempDB* db_ = nullptr;
    TdlgFileInfo* dlg_ = nullptr;
    std::vector<std::string> selection_;
    std::vector<std::string> progress_;
    // The progress position at which the callback returns false; -1 means never.
    Integer cancelAt_ = -1;
    TScriptedDialogs dialogs_;
};

// Three files in two folders, one of them read-only and one of 5 GB (sparse).
TEST_F(FileInfoDialog, TheSelectionShowsItsTotalsAndLeavesGrayedAttributesAlone) {
    std::filesystem::create_directories(dir_ + "a");
    std::filesystem::create_directories(dir_ + "b");
    const std::string big = Make(dir_ + "a/big.avi");
    // Makes the file 5 << 30 = 5,368,709,120 bytes without writing data. With the 5 and 3 bytes of
    // the two small files, the total is 5,368,709,128 bytes, which is 5120 MB once the fraction is
    // dropped.
    ASSERT_EQ(truncate(big.c_str(), 5LL << 30), 0);
    const std::string one = Make(dir_ + "a/one.jpg", "12345");
    const std::string two = Make(dir_ + "b/two.jpg", "123");
    // Makes two.jpg the only read-only file, so the read-only state is mixed.
    ASSERT_EQ(chmod(two.c_str(), 0444), 0);
    // gone.jpg is never created; it shows as unavailable and does not count as a directory.
    selection_ = {big, one, two, dir_ + "b/gone.jpg"};
    dlg_->FormShow(dlg_);
    EXPECT_EQ(dlg_->lblfile->GetCaption(), "4 Selected Files");
    EXPECT_EQ(Info(), (std::vector<std::string>{"Total File Size:  5120 MB (5,368,709,128 bytes)",
                                                "Directories:  These files are in 2 directories",
                                                "Unavailable Files:  gone.jpg"}));
    // Read-only differs between files, so its box is grayed but enabled. No file is hidden, so
    // Hidden is unchecked and disabled.
    EXPECT_EQ(dlg_->chkReadOnly->GetState(), cbGrayed);
    EXPECT_TRUE(dlg_->chkReadOnly->GetEnabled());
    EXPECT_EQ(dlg_->chkHidden->GetState(), cbUnchecked);
    EXPECT_FALSE(dlg_->chkHidden->GetEnabled());
    EXPECT_FALSE(dlg_->GroupBox2->GetVisible());
    EXPECT_EQ(dlg_->GetActiveControl(), dlg_->btnok);
    EXPECT_TRUE(progress_.empty());
    // OK with the boxes untouched changes nothing; the missing file's attributes cannot be read.
    const std::string gone = "An error was encountered altering the attributes for the file, " + dir_ +
                             "b/gone.jpg!  No such file or directory.";
    // Queues the answer to the warning raised for gone.jpg.
    dialogs_.Answer(mrOk);
    dlg_->btnokClick(dlg_->btnok);
    EXPECT_FALSE(ReadOnly(big));
    EXPECT_TRUE(ReadOnly(two));
    // Checked, every file becomes read-only; unchecked, writable again.
    dialogs_.Answer(mrOk);
    dlg_->chkReadOnly->SetState(cbChecked);
    dlg_->btnokClick(dlg_->btnok);
    EXPECT_TRUE(ReadOnly(big) && ReadOnly(one) && ReadOnly(two));
    // One warning per OK click, both caused by gone.jpg.
    ASSERT_EQ(dialogs_.Requests().size(), 2u);
    EXPECT_EQ(dialogs_.Requests()[1].Text, gone);
    EXPECT_EQ(dialogs_.Requests()[1].DlgType, mtWarning);
    // Without gone.jpg no warning is expected, so no answer is queued; any dialog here would fail
    // the test.
    selection_ = {one, two};
    dlg_->chkReadOnly->SetState(cbUnchecked);
    dlg_->btnokClick(dlg_->btnok);
    EXPECT_FALSE(ReadOnly(one) || ReadOnly(two));
}

TEST_F(FileInfoDialog, OneFolderIsNamedAndCancelAfterAFailureStopsTheRest) {
    // The leading dot makes .d.jpg the only hidden file, so Hidden is mixed while Read-only is
    // plainly unchecked.
    const std::string a = Make(dir_ + "a.jpg", "a"), c = Make(dir_ + "c.jpg", "c"), d = Make(dir_ + ".d.jpg", "d");
    selection_ = {a, c, d};
    dlg_->FormShow(dlg_);
    EXPECT_EQ(Info()[1], "Directory:  All files in " + dir_);
    EXPECT_EQ(dlg_->chkReadOnly->GetState(), cbUnchecked);
    EXPECT_EQ(dlg_->chkHidden->GetState(), cbGrayed);
    // a.jpg went meanwhile: Cancel leaves c.jpg as it was.
    std::filesystem::remove(a);
    dlg_->chkReadOnly->SetState(cbChecked);
    dialogs_.Answer(mrCancel);
    dlg_->btnokClick(dlg_->btnok);
    // Cancel on the first failure means c.jpg is never touched.
    EXPECT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_FALSE(ReadOnly(c));
    // Nothing selected: the boxes are off.
    selection_.clear();
    // A new dialog, because the selection is read when the dialog is shown.
    TdlgFileInfo* other = new TdlgFileInfo(nullptr);
    other->FormShow(other);
    EXPECT_FALSE(other->grpAttributes->GetEnabled());
    EXPECT_EQ(other->lblfile->GetCaption(), "0 Selected Files");
    other->Free();
}

TEST_F(FileInfoDialog, ProgressShowsAboveAHundredFilesAndCancelSkipsTheFacts) {
    struct Case {
        size_t Files;
        Integer CancelAt;
        size_t Calls;
        size_t InfoLines;
    };
    // 100 files show no progress. With 101 files there are 101 positions plus one "hidden", which
    // makes 102 calls. With 150 files the cancel at position 3 gives positions 1 to 3 plus
    // "hidden", which makes 4 calls, and the facts are left empty.
    for (const Case& c : {Case{100, -1, 0, 3}, Case{101, -1, 102, 3}, Case{150, 3, 4, 0}}) {
        SCOPED_TRACE(c.Files);
        selection_.assign(c.Files, dir_ + "missing.jpg");
        progress_.clear();
        cancelAt_ = c.CancelAt;
        auto* d = new TdlgFileInfo(nullptr);
        // Swapping lets Info() read the new dialog; the second swap restores dlg_ for TearDown and
        // frees the temporary one.
        std::swap(d, dlg_);
        dlg_->FormShow(dlg_);
        EXPECT_EQ(progress_.size(), c.Calls);
        if (c.Calls > 0) {
            EXPECT_EQ(progress_.front(),
                      "Processing File 1 of " + std::to_string(c.Files) + " (1/" + std::to_string(c.Files) + ")");
            EXPECT_EQ(progress_.back(), "hidden");
        }
        EXPECT_EQ(Info().size(), c.InfoLines);
        std::swap(d, dlg_);
        d->Free();
    }
}

TEST_F(FileInfoDialog, OneFileStoresItsDescriptionAndTheNextShowingStartsInIt) {
    const std::string a = Make(dir_ + "a=b.jpg", "a");
    // Giving the dialog one record makes it show that file instead of the selection.
    dlg_->ShowFileRecord->SetRecord(Record(a));
    dlg_->FormShow(dlg_);
    EXPECT_TRUE(dlg_->chkReadOnly->GetEnabled());
    EXPECT_FALSE(dlg_->chkArchive->GetEnabled());
    EXPECT_EQ(dlg_->GetActiveControl(), dlg_->btnok);
    // OK without an edit stores nothing.
    dlg_->btnokClick(dlg_->btnok);
    EXPECT_EQ(ReadStoredDescription(a), "");
    EXPECT_FALSE(TdlgFileInfo::FocusDescription);
    dlg_->txtDescription->SetText("A quote \" and, a comma\nsecond");
    dlg_->btnokClick(dlg_->btnok);
    // The first line holds a comma and a quote, so it is wrapped in quotes with the quote doubled.
    // The lines are joined with a comma, inside the > and < that are read back.
    EXPECT_EQ(ReadStoredDescription(a), ">\"A quote \"\" and, a comma\",second<");
    // Storing a description sets the flag. The next FormShow focuses the description box and
    // clears the flag again.
    EXPECT_TRUE(TdlgFileInfo::FocusDescription);
    dlg_->FormShow(dlg_);
    EXPECT_EQ(dlg_->GetActiveControl(), dlg_->txtDescription);
    EXPECT_FALSE(TdlgFileInfo::FocusDescription);
    EXPECT_FALSE(dlg_->chkdescrchanged->GetChecked());
    // Emptied, the entry goes.
    dlg_->txtDescription->SetText("");
    dlg_->btnokClick(dlg_->btnok);
    EXPECT_EQ(ReadStoredDescription(a), "");
    // A file held in the database has no attributes to change.
    TFileRecord held = Record(a);
    // With StorageMethod set to 1, the attribute group and its boxes are disabled.
    held.StorageMethod = 1;
    auto* d = new TdlgFileInfo(nullptr);
    d->ShowFileRecord->SetRecord(held);
    d->FormShow(d);
    EXPECT_FALSE(d->grpAttributes->GetEnabled());
    EXPECT_FALSE(d->chkReadOnly->GetEnabled());
    d->Free();
}

TEST_F(FileInfoDialog, TheSelectionsDescriptionGoesThroughTheMainWindow) {
    selection_ = {Make(dir_ + "a.jpg"), Make(dir_ + "b.jpg")};
    std::vector<std::string> given;
    // Logs the memo text each time the dialog hands the description to the window.
    FileOpsWindow().AssignDescriptionToSelection = [&](TCustomMemo* Memo) { given.push_back(Memo->GetText()); };
    dlg_->FormShow(dlg_);
    dlg_->btnokClick(dlg_->btnok);
    EXPECT_TRUE(given.empty());
    dlg_->txtDescription->SetText("both");
    dlg_->btnokClick(dlg_->btnok);
    EXPECT_EQ(given.size(), 1u);
    // For a selection the dialog leaves the store itself unchanged; only the window hook receives
    // the text.
    EXPECT_EQ(ReadStoredDescription(selection_[0]), "");
}

}  // namespace
