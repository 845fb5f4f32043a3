// The folder chooser's services on a chooser of their own (no main window): the overwrite
// protocol and its dialog, save names, deleting, launching, checksums, drives, the chooser itself
// and the folder commands, and the input form.

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "components/browse_folder.h"
#include "components/shell_tree.h"
#include "dialogs/file_ops_window.h"
#include "dialogs/input.h"
#include "dialogs/open_directory.h"
#include "dialogs/overwrite.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/exceptions.h"
#include "framework/file_utils.h"
#include "framework/std_controls.h"
#include "framework/testing/skips.h"
#include "framework/testing/ui_test.h"
#include "framework/tests/scratch_folder.h"
#include "platform/file_copy.h"
#include "platform/tests/file_fixture.h"
#include "platform/tests/scoped_env.h"

namespace {

// The standard output of a command line run by the shell (tests only), "" when it fails.
std::string ShellOutput(const std::string& Command) {
    std::string out;
    if (FILE* pipe = popen(Command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        // pclose returns the command's wait status, and any non-zero status drops what was read. A
        // command that is not installed (the shell then exits with 127) therefore yields "", and
        // every caller treats "" as "tool absent" and skips its comparison.
        if (pclose(pipe) != 0) out.clear();
    }
    return out;
}

// Quotes S as one single-quoted shell word. Each embedded quote becomes '\'' (close, escaped
// quote, reopen), so it's turns into 'it'\''s' and no character in S is read by the shell.
std::string Quoted(const std::string& S) {
    std::string q = "'";
    for (char c : S) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Each test gets a folder chooser of its own, installed as the global dlgOpenDirectory. The
// file-ops window's hooks are routed to the fields below, so a test can steer the rename suffix
// and the trash and can record the thumbnail updates.
class FileServicesTest : public ScratchFolderTest {
protected:
    void SetUp() override {
        // The base SetUp comes first because it provides dir_, which the environment variables and
        // the files below are built from.
        ScratchFolderTest::SetUp();
        uitest::Start();
        // With XDG_DATA_HOME under the scratch folder, the trash lives at dir_ + "xdg/Trash", the
        // path the tests stat and read. A deque never moves the ScopedEnv objects it already holds
        // on emplace_back, so each one stays where it was built until env_.clear() restores the
        // variables.
        env_.emplace_back("XDG_DATA_HOME", dir_ + "xdg");
        env_.emplace_back("HOME", dir_ + "home");
        std::filesystem::create_directories(dir_ + "home");
        // The chooser has no owner, so TearDown frees it explicitly.
        chooser_ = new TdlgOpenDirectory(nullptr);
        dlgOpenDirectory = chooser_;
        TFileOpsWindow& w = FileOpsWindow();
        // The hooks read suffix_ and recycle_ each time they are called, so a test can change them
        // between calls without reinstalling anything.
        w.RenameSuffix = [this] { return suffix_; };
        w.MoveToRecycleBin = [this] { return recycle_; };
        w.UpdateCurrentThumbnail = [this](const std::string& Name) { thumbnails_.push_back(Name); };
        // A dialog with no scripted answer fails the test, and the EAbort unwinds the code that
        // asked instead of leaving it waiting on a modal nobody will close.
        dialogs_.OnUnexpected = [](const TDialogRequest& r) {
            ADD_FAILURE() << "unexpected dialog: " << r.Text << " " << r.DialogClass;
            throw EAbort("unexpected");
        };
        // Clears the remembered all-answers (OverwriteAll, AutoRename and the delete answers), so
        // one test's answers never carry into the next.
        ResetFileOpStates();
    }
    void TearDown() override {
        // The chooser is freed and the global cleared so that nothing later can reach it.
        // Assigning a default TFileOpsWindow drops the hooks, which capture this and would outlive
        // the fixture.
        chooser_->Free();
        dlgOpenDirectory = nullptr;
        FileOpsWindow() = TFileOpsWindow{};
        ResetFileOpStates();
        // The environment is restored before the base TearDown removes the scratch folder.
        env_.clear();
        ScratchFolderTest::TearDown();
    }

    // Makes the missing parent folders and writes Content in binary mode, so bytes such as '\0' in
    // the checksum test arrive exactly as given.
    std::string Make(const std::string& Name, const std::string& Content) {
        const std::string path = dir_ + Name;
        std::filesystem::create_directories(ExtractFilePath(path));
        std::ofstream(path, std::ios::binary) << Content;
        return path;
    }
    // Reads the whole file; a missing file gives "" because the stream fails at once.
    static std::string Read(const std::string& Path) {
        std::ifstream in(Path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Every file below Folder with its content ("name=content"), hidden ones included.
    static std::map<std::string, std::string> Files(const std::string& Folder) {
        // Only direct entries count, since directory_iterator does not descend. The error_code
        // overload makes a missing folder an empty map instead of an exception.
        std::map<std::string, std::string> files;
        std::error_code ec;
        for (auto& e : std::filesystem::directory_iterator(Folder, ec))
            if (e.is_regular_file()) files[e.path().filename().string()] = Read(e.path().string());
        return files;
    }
    // The names of the requests asked so far, their texts.
    std::vector<std::string> Asked() const {
        std::vector<std::string> texts;
        // A form request is recorded by its class name and a message by its text, so one list can
        // hold both "TdlgOverwrite" and a question's words, in the order they were asked.
        for (const TDialogRequest& r : dialogs_.Requests()) texts.push_back(r.Kind == dkForm ? r.DialogClass : r.Text);
        return texts;
    }

    // Answers queued with Answer and AnswerForm are used in order by the dialogs the code under
    // test opens. Requests() records every dialog, and Pending() counts the answers still unused.
    TScriptedDialogs dialogs_;
    TdlgOpenDirectory* chooser_ = nullptr;
    std::deque<ScopedEnv> env_;
    std::string suffix_;
    bool recycle_ = false;
    std::vector<std::string> thumbnails_;
};

// ---------------------------------------------------------------------------------------------
// The overwrite protocol

TEST_F(FileServicesTest, TheProtocolCommitsTheReadyFileAsTheAnswerSays) {
    // One row per outcome of CheckConfirmOverwrite. The source lives in caseN-in/ and the target
    // folder is caseN/, so every case starts from fresh files.
    struct Case {
        const char* Name;
        bool TargetExists;
        bool OverwriteAll, AutoRename;
        bool AutoNameTaken;
        TModalResult Dialog;  // mrNone: no dialog is expected
        const char* Answer;  // relative to the folder, "" and "1" as they are
        std::map<std::string, std::string> After;
    } cases[] = {
        {"no clash", false, false, false, false, mrNone, "sea.jpg", {{"sea.jpg", "new"}}},
        {"overwrite", true, false, false, false, mrYes, "sea.jpg", {{"sea.jpg", "new"}}},
        {"skip", true, false, false, false, mrNo, "1", {{"sea.jpg", "old"}}},
        {"cancel", true, false, false, false, mrCancel, "", {{"sea.jpg", "old"}}},
        {"rename",
         true,
         false,
         false,
         false,
         mrOk,
         "Copy of sea.jpg",
         {{"sea.jpg", "old"}, {"Copy of sea.jpg", "new"}}},
        {"overwrite all", true, true, false, false, mrNone, "sea.jpg", {{"sea.jpg", "new"}}},
        {"automatic rename",
         true,
         false,
         true,
         false,
         mrNone,
         "Copy of sea.jpg",
         {{"sea.jpg", "old"}, {"Copy of sea.jpg", "new"}}},
        // The automatic name is taken too: the dialog decides.
        {"automatic name taken", true, false, true, true, mrNo, "1", {{"sea.jpg", "old"}, {"Copy of sea.jpg", "auto"}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // n is incremented inside the folder name, so the cases use case1 to case8. The reset
        // check after the loop relies on case2/sea.jpg, which holds "new" after the "overwrite"
        // case.
        const std::string folder = dir_ + "case" + std::to_string(++n) + "/";
        const std::string source = Make("case" + std::to_string(n) + "-in/sea.jpg", "new");
        if (c.TargetExists) Make("case" + std::to_string(n) + "/sea.jpg", "old");
        if (c.AutoNameTaken) Make("case" + std::to_string(n) + "/Copy of sea.jpg", "auto");
        std::filesystem::create_directories(folder);
        FileOpStates().OverwriteAll = c.OverwriteAll;
        FileOpStates().AutoRename = c.AutoRename;
        // Cases with mrNone queue nothing, so a dialog appearing there would hit OnUnexpected and
        // fail.
        if (c.Dialog != mrNone) dialogs_.AnswerForm(c.Dialog);
        // The pending file is the prepared copy that CheckConfirmOverwrite commits, or drops,
        // according to the answer. The source is checked below to stay "new", so the source itself
        // is never consumed.
        std::unique_ptr<TPendingFile> pending = TPendingFile::Copy(source, folder + "sea.jpg");
        std::string answer;
        // answer comes back as the committed path, as "1" for a skip, or as "" for a cancel. The
        // false is the reset flag, which the check after the loop sets to true.
        chooser_->CheckConfirmOverwrite(source, folder + "sea.jpg", false, answer, pending.get());
        // "" and "1" are compared as they stand, and any other answer is joined to the case
        // folder. For example, the "rename" row expects folder + "Copy of sea.jpg".
        const std::string expected =
            std::string(c.Answer).empty() || std::string(c.Answer) == "1" ? c.Answer : folder + c.Answer;
        EXPECT_EQ(answer, expected) << c.Name;
        EXPECT_EQ(Files(folder), c.After) << c.Name;
        // With no answer left over, each case showed exactly the dialogs it queued.
        EXPECT_EQ(dialogs_.Pending(), 0u) << c.Name;
        EXPECT_EQ(Read(source), "new") << c.Name;
        ResetFileOpStates();
    }
    // The reset flag clears the answers given for all first.
    FileOpStates().OverwriteAll = true;
    // OverwriteAll would otherwise overwrite silently. With the reset flag true it is cleared
    // first, so the dialog is shown and mrNo gives "1"; no pending file is passed, so nothing is
    // written.
    dialogs_.AnswerForm(mrNo);
    std::string answer;
    chooser_->CheckConfirmOverwrite("x", dir_ + "case2/sea.jpg", true, answer);
    EXPECT_EQ(answer, "1");
    EXPECT_FALSE(FileOpStates().OverwriteAll);
}

// The new file takes the name in one rename over the old one, which reaches the trash whole (the
// very file, by inode): a watcher on the folder (inotify) never sees the name go.
TEST_F(FileServicesTest, AnOverwriteNamesTheNewFileInOneStepAndTrashesTheOldWhole) {
    // With recycle_ true the MoveToRecycleBin hook answers true, so the replaced file is expected
    // in dir_ + "xdg/Trash".
    recycle_ = true;
    const std::string source = Make("in/sea.jpg", "new");
    const std::string target = Make("out/sea.jpg", "old");
    // The old file's inode, taken before the overwrite, is compared with the trashed file's
    // afterwards.
    struct stat old {};
    ASSERT_EQ(stat(target.c_str(), &old), 0);
    // The non-blocking descriptor makes the read loop below stop once the queued events run out
    // (read then fails with EAGAIN) instead of waiting for more.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, (dir_ + "out").c_str(), IN_ALL_EVENTS), 0);
    FileOpStates().OverwriteAll = true;
    std::string answer;
    chooser_->CheckConfirmOverwrite(source, target, false, answer, TPendingFile::Copy(source, target).get());
    std::vector<uint32_t> seen;  // what happened to the name "sea.jpg"
    // Events are cast in place, hence the alignment. Each record is an inotify_event header
    // followed by e->len bytes of name, so the next record starts at p + sizeof(inotify_event) +
    // e->len.
    alignas(inotify_event) char events[16384];
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
        for (char* p = events; p < events + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            // Only events about the name sea.jpg are kept. IN_ISDIR is masked off so a mask can be
            // compared directly with IN_MOVED_TO.
            if (e->len > 0 && std::string(e->name) == "sea.jpg") seen.push_back(e->mask & ~IN_ISDIR);
            p += sizeof(inotify_event) + e->len;
        }
    close(watch);
    EXPECT_EQ(answer, target);
    EXPECT_EQ(Read(target), "new");
    // Exactly one IN_MOVED_TO and no delete or move-from means the name was replaced by one
    // rename. The inode and link-count checks below then show that the trash holds the very old
    // file and that no second name for it is left in out/.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), uint32_t(IN_MOVED_TO)), 1);
    for (uint32_t mask : seen) EXPECT_EQ(mask & (IN_DELETE | IN_MOVED_FROM), 0u) << std::hex << mask;
    struct stat trashed {};
    ASSERT_EQ(stat((dir_ + "xdg/Trash/files/sea.jpg").c_str(), &trashed), 0);
    EXPECT_EQ(trashed.st_ino, old.st_ino);
    EXPECT_EQ(trashed.st_nlink, 1u);
    EXPECT_EQ(Read(dir_ + "xdg/Trash/files/sea.jpg"), "old");
    // The thumbnail hook ran once, for the target.
    EXPECT_EQ(thumbnails_, std::vector<std::string>{target});
    // The trash's own tools find it (trash-cli, when installed).
    const std::string listed = ShellOutput("XDG_DATA_HOME=" + Quoted(dir_ + "xdg") + " trash-list 2>/dev/null");
    if (!listed.empty()) {
        EXPECT_NE(listed.find(target), std::string::npos) << listed;
    }

    // A trash that cannot take the old file turns the overwrite into a skip, after a message.
    std::filesystem::remove_all(dir_ + "xdg/Trash");
    Make("xdg/Trash", "in the way");
    Make("out/sea.jpg", "old again");
    // mrOk answers the error message.
    dialogs_.Answer(mrOk);
    chooser_->CheckConfirmOverwrite(source, target, false, answer, TPendingFile::Copy(source, target).get());
    // The failed trash turns the overwrite into a skip: "1" is returned and out/ still holds only
    // the old file, with no leftover ready copy.
    EXPECT_EQ(answer, "1");
    EXPECT_EQ(Asked().back(), "An error was encountered overwriting the file, " + target +
                                  "!  No trash folder can be used on its file system.");
    EXPECT_EQ(Files(dir_ + "out"), (std::map<std::string, std::string>{{"sea.jpg", "old again"}}));
}

TEST_F(FileServicesTest, AReadOnlyTargetIsAskedAboutOnceUnlessAll) {
    const std::string source = Make("in/a.jpg", "new");
    // OverwriteAll is set, yet a read-only target is still asked about: the all-answer for clashes
    // does not cover read-only files.
    FileOpStates().OverwriteAll = true;
    auto readOnly = [&](const std::string& Name) {
        const std::string path = Make("out/" + Name, "old");
        // Mode 0444 makes the target read-only for its owner as well.
        chmod(path.c_str(), 0444);
        return path;
    };
    // No keeps it.
    dialogs_.Answer(mrNo);
    std::string answer;
    const std::string a = readOnly("a.jpg");
    chooser_->CheckConfirmOverwrite(source, a, false, answer, TPendingFile::Copy(source, a).get());
    EXPECT_EQ(answer, "1");
    EXPECT_EQ(Read(a), "old");
    EXPECT_EQ(Asked().back(), "The file, " + a + ", is marked READ ONLY!\n\nDo you still want to overwrite it?");
    // All answers every later one.
    dialogs_.Answer(mrAll);
    for (const char* name : {"b.jpg", "c.jpg"}) {
        const std::string path = readOnly(name);
        chooser_->CheckConfirmOverwrite(source, path, false, answer, TPendingFile::Copy(source, path).get());
        EXPECT_EQ(Read(path), "new") << name;
    }
    EXPECT_EQ(dialogs_.Requests().size(), 2u);
}

TEST_F(FileServicesTest, TheDialogShowsBothFilesAndChecksANewName) {
    // The contents fix the sizes the dialog must show: "existing file" is 13 bytes and "incoming"
    // is 8.
    const std::string source = Make("in/sea.jpg", "incoming");
    const std::string target = Make("out/sea.jpg", "existing file");
    Make("out/taken.jpg", "");
    std::string answer;
    // Offered: the automatic name and the incoming extension; facts of both files.
    dialogs_.AnswerForm(mrCancel, [&](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgOverwrite*>(Form);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetCaption(), "Overwrite Confirmation");
        // The offered name and its extension sit in separate edits, the extension without its
        // point.
        EXPECT_EQ(d->edtnewname->GetText(), "Copy of sea");
        EXPECT_EQ(d->edtnewext->GetText(), "jpg");
        EXPECT_FALSE(d->chkrename->GetChecked());
        EXPECT_EQ(d->lbltargetsize->GetCaption(), "Size: 13 bytes");
        EXPECT_EQ(d->lblincomingsize->GetCaption(), "Size: 8 bytes");
        EXPECT_EQ(d->lbltargetdate->GetCaption().rfind("Date: ", 0), 0u);
        // Content that is not an image gives an empty dimensions value.
        EXPECT_EQ(d->lbltargetdims->GetCaption(), "Dimensions: ");
    });
    chooser_->CheckConfirmOverwrite(source, target, false, answer);
    EXPECT_EQ(answer, "");
    // A file made in memory has only a name: no facts.
    dialogs_.AnswerForm(mrCancel, [&](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgOverwrite*>(Form);
        EXPECT_EQ(d->lblincomingsize->GetCaption(), "");
        EXPECT_EQ(d->lblincomingdate->GetCaption(), "");
        EXPECT_EQ(d->lblincomingdims->GetCaption(), "");
    });
    // "NewImage.jpg" is not an existing file, so no facts about it can be read.
    chooser_->CheckConfirmOverwrite("NewImage.jpg", target, false, answer);
    // A suffix affix follows the name.
    suffix_ = "_old";
    EXPECT_EQ(chooser_->GetDefaultRenameFileName(target, false), dir_ + "out/sea_old.jpg");
    suffix_ = "^Backup ";
    EXPECT_EQ(chooser_->GetDefaultRenameFileName(target, true), "Backup sea");
    suffix_.clear();

    // The checks of a new name: empty, with "/", a changed extension (No stays), a taken name;
    // then a free one renames.
    dialogs_
        .AnswerForm(mrCancel,
                    [&](TCustomForm* Form) {
                        auto* d = dynamic_cast<TdlgOverwrite*>(Form);
                        d->chkrename->SetChecked(true);
                        for (const char* name : {"", "a/b", "sea2", "taken"}) {
                            d->edtnewname->SetText(name);
                            d->edtnewext->SetText(std::string(name) == "sea2" ? "png" : "jpg");
                            d->OKbtnClick(d->OKbtn);
                            // Each refused attempt leaves the modal result at mrNone, so the
                            // dialog stays open for the next try.
                            EXPECT_EQ(d->GetModalResult(), mrNone) << name;
                        }
                        d->edtnewname->SetText("sea2");
                        d->edtnewext->SetText("jpg");
                        // The free name sea2.jpg is accepted by the OK click, and the answer that
                        // comes back is that path rather than the queued mrCancel.
                        d->OKbtnClick(d->OKbtn);
                    })
        .Answer(mrOk)
        .Answer(mrOk)
        .Answer(mrNo)
        .Answer(mrOk);
    chooser_->CheckConfirmOverwrite(source, target, false, answer);
    EXPECT_EQ(answer, dir_ + "out/sea2.jpg");
    std::vector<std::string> asked = Asked();
    // Indices 0 to 2 are the three overwrite dialogs and 3 to 6 the four messages.
    // GetDefaultRenameFileName asked nothing.
    ASSERT_EQ(asked.size(), 7u);
    EXPECT_EQ(asked[3], "Please enter a new file name into the space provided");
    EXPECT_EQ(asked[4], "A file name cannot contain \"/\".  Please enter a new name.");
    EXPECT_EQ(asked[5],
              "Are you sure you want to change the file extension.  This may make it unusable by Lumora and other "
              "programs");
    EXPECT_EQ(asked[6], "A file already exists by the name, taken.jpg.  Please enter a new name.");
}

TEST_F(FileServicesTest, AllOverwritesOrRenamesEveryLaterClash) {
    const std::string source = Make("in/sea.jpg", "new");
    std::string answer;
    // "&All" with rename unchecked: this and every later clash overwrite without a question.
    Make("a/sea.jpg", "old");
    Make("b/sea.jpg", "old");
    dialogs_.AnswerForm(mrCancel, [](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgOverwrite*>(Form);
        // All with rename unchecked sets the overwrite-all answer, so b/sea.jpg is overwritten
        // without a second request.
        d->btnallClick(d->btnall);
    });
    for (const char* folder : {"a/", "b/"}) {
        const std::string target = dir_ + folder + "sea.jpg";
        chooser_->CheckConfirmOverwrite(source, target, false, answer, TPendingFile::Copy(source, target).get());
        EXPECT_EQ(answer, target);
        EXPECT_EQ(Read(target), "new");
    }
    EXPECT_EQ(dialogs_.Requests().size(), 1u);
    // "&All" with rename checked: this file and every later clash take the automatic name.
    ResetFileOpStates();
    Make("c/sea.jpg", "old");
    Make("d/sea.jpg", "old");
    dialogs_.AnswerForm(mrCancel, [](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgOverwrite*>(Form);
        // All with rename checked makes each clash take "Copy of sea.jpg" in its own folder,
        // leaving the target as it was. Only one more request is made, two in all.
        d->chkrename->SetChecked(true);
        d->btnallClick(d->btnall);
    });
    for (const char* folder : {"c/", "d/"}) {
        const std::string target = dir_ + folder + "sea.jpg";
        chooser_->CheckConfirmOverwrite(source, target, false, answer, TPendingFile::Copy(source, target).get());
        EXPECT_EQ(answer, dir_ + folder + "Copy of sea.jpg");
        EXPECT_EQ(Read(target), "old");
        EXPECT_EQ(Read(answer), "new");
    }
    EXPECT_EQ(dialogs_.Requests().size(), 2u);
    // A changed name disables "&All".
    dialogs_.AnswerForm(mrCancel, [](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgOverwrite*>(Form);
        d->chkrename->SetChecked(true);
        d->edtnewname->SetText("other");
        EXPECT_FALSE(d->btnall->GetEnabled());
        // Putting the default name back enables All again, so All applies only to the automatic
        // name.
        d->edtnewname->SetText(d->edtdefaultname->GetText());
        EXPECT_TRUE(d->btnall->GetEnabled());
    });
    ResetFileOpStates();
    // a/sea.jpg still exists from the first part, so the dialog opens. No pending file is passed,
    // so nothing is written.
    chooser_->CheckConfirmOverwrite(source, dir_ + "a/sea.jpg", false, answer);
}

// ---------------------------------------------------------------------------------------------
// Save names

TEST_F(FileServicesTest, ASaveNameGetsItsExtensionFolderAndClashAnswer) {
    Make("out/old.png", "old");
    // The window's current folder (the one the user browses), not the process's working folder.
    FileOpsWindow().CurrentFolder = [this] { return dir_ + "out/"; };
    struct Case {
        std::string Name, DefaultExt;
        std::vector<TModalResult> Answers;
        std::string Result;
        std::vector<std::string> Asked;
    } cases[] = {
        // A final point goes, the default extension comes.
        {" " + dir_ + "out/pic. ", ".jpg", {}, dir_ + "out/pic.jpg", {}},
        {dir_ + "out/pic.gif", "jpg", {}, dir_ + "out/pic.gif", {}},
        // No folder: the window's current one after asking; All counts as Yes, No cancels.
        {"pic.",
         "jpg",
         {mrYes},
         dir_ + "out/pic.jpg",
         {"You have not specified a path for the file, pic.jpg!\n\nWould you like to use the current directory, " +
          dir_ + "out/?"}},
        {"pic", ".png", {mrAll}, dir_ + "out/pic.png", {}},
        {"pic", ".png", {mrNo}, "", {}},
        // A missing folder is made after asking, or the save is cancelled.
        {dir_ + "new/deep/pic.png",
         "",
         {mrOk},
         dir_ + "new/deep/pic.png",
         {"The directory, " + dir_ + "new/deep/ does not exist.  Would you like to create it?"}},
        {dir_ + "none/pic.png", "", {mrCancel}, "", {}},
        // A clash goes through the protocol; nothing is deleted.
        {dir_ + "out/old", ".png", {mrNo}, "1", {"TdlgOverwrite"}},
        {"", ".png", {}, "", {}},
    };
    for (const Case& c : cases) {
        // Clear empties both the queue and the request log, so each case's Asked() and Pending()
        // cover that case alone.
        dialogs_.Clear();
        for (TModalResult a : c.Answers) {
            // In the clash case the answer goes to the overwrite form; everywhere else it answers
            // a message.
            if (!c.Asked.empty() && c.Asked[0] == "TdlgOverwrite")
                dialogs_.AnswerForm(a);
            else
                dialogs_.Answer(a);
        }
        // The result is the full name to save under, "" for a cancel, or "1" for a skip.
        EXPECT_EQ(chooser_->CheckSaveName(c.Name, c.DefaultExt, true), c.Result) << c.Name;
        std::vector<std::string> asked = Asked();
        // Where the row lists no questions, the questions go unchecked, and Pending() alone shows
        // the queued answers were used.
        if (!c.Asked.empty()) {
            EXPECT_EQ(asked, c.Asked) << c.Name;
        }
        EXPECT_EQ(dialogs_.Pending(), 0u) << c.Name;
    }
    // The mrOk case made the folder and the mrCancel case did not. The skipped clash left old.png
    // as it was.
    EXPECT_TRUE(DirectoryExists(dir_ + "new/deep"));
    EXPECT_FALSE(DirectoryExists(dir_ + "none"));
    EXPECT_EQ(Read(dir_ + "out/old.png"), "old");
}

// ---------------------------------------------------------------------------------------------
// Deleting

TEST_F(FileServicesTest, DeletingAsksAsToldAndTheAllAnswerHolds) {
    const std::string a = Make("a.txt", "a"), b = Make("b.txt", "b"), c = Make("c.txt", "c");
    // The answers are used in order: No for the first call, Yes for the second, All for the third.
    dialogs_.Answer(mrNo).Answer(mrYes).Answer(mrAll);
    // The call returns whether the file was removed; after No it is false and a.txt stays.
    EXPECT_FALSE(chooser_->dodeletefile(a, 1, false, false, false));
    EXPECT_TRUE(FileExists(a));
    // With the trash off the question says the file goes for good.
    EXPECT_EQ(Asked()[0], "Are you sure you want to permanently delete the file, " + a + "?");
    EXPECT_TRUE(chooser_->dodeletefile(a, 1, false, false, false));
    // A true third argument changes the question to "overwrite", as Asked()[2] shows.
    EXPECT_TRUE(chooser_->dodeletefile(b, 1, true, false, false));
    EXPECT_EQ(Asked()[2], "Are you sure you want to overwrite the file, " + b + "?");
    // After All nothing is asked until the states are reset; the reset flag does that.
    EXPECT_TRUE(chooser_->dodeletefile(c, 1, false, false, false));
    EXPECT_EQ(dialogs_.Requests().size(), 3u);
    const std::string d = Make("d.txt", "d");
    dialogs_.Answer(mrNo);
    // The true last argument is the reset flag. It clears All, so d.txt is asked about again, and
    // mrNo keeps it.
    EXPECT_FALSE(chooser_->dodeletefile(d, 1, false, false, true));
    // The thumbnail hook runs for each file removed, in order, and not for d.txt, which stayed.
    EXPECT_EQ(thumbnails_, (std::vector<std::string>{a, b, c}));
    EXPECT_FALSE(FileExists(a) || FileExists(b) || FileExists(c));
    // Nothing of it went to the trash.
    EXPECT_FALSE(DirectoryExists(dir_ + "xdg/Trash/files"));
}

TEST_F(FileServicesTest, AReadOnlyFileIsAskedOncePerFileUnlessAll) {
    std::vector<std::string> files;
    for (const char* name : {"r1", "r2", "r3", "r4"}) {
        files.push_back(Make(name, name));
        chmod(files.back().c_str(), 0444);
    }
    // The answers are Yes, No and All for r1, r2 and r3. r4 is removed without a question.
    dialogs_.Answer(mrYes).Answer(mrNo).Answer(mrAll);
    // With 0 as the second argument only the read-only question appears, as the Asked() list below
    // shows.
    EXPECT_TRUE(chooser_->dodeletefile(files[0], 0, false, false, false));
    EXPECT_FALSE(chooser_->dodeletefile(files[1], 0, false, false, false));
    EXPECT_TRUE(chooser_->dodeletefile(files[2], 0, false, false, false));
    EXPECT_TRUE(chooser_->dodeletefile(files[3], 0, false, false, false));
    EXPECT_EQ(Asked(), (std::vector<std::string>{
                           "The file, " + files[0] + ", is marked READ ONLY!\n\nDo you still want to remove it?",
                           "The file, " + files[1] + ", is marked READ ONLY!\n\nDo you still want to remove it?",
                           "The file, " + files[2] + ", is marked READ ONLY!\n\nDo you still want to remove it?"}));
    EXPECT_TRUE(FileExists(files[1]));
    // A refused file keeps its read-only mode.
    EXPECT_TRUE(FileIsReadOnly(files[1]));
}

TEST_F(FileServicesTest, TheTrashTakesDeletedFilesAndNeverDeletesInstead) {
    recycle_ = true;
    const std::string a = Make("keep/a b.txt", "kept");
    EXPECT_TRUE(chooser_->dodeletefile(a, 0, false, false, false));
    EXPECT_FALSE(FileExists(a));
    // The name keeps its space inside the trash.
    EXPECT_EQ(Read(dir_ + "xdg/Trash/files/a b.txt"), "kept");
    // trash-list and trash-restore (trash-cli) find it and bring it back where it was.
    const std::string env = "XDG_DATA_HOME=" + Quoted(dir_ + "xdg");
    const std::string list = ShellOutput(env + " trash-list 2>/dev/null");
    if (!list.empty()) {
        EXPECT_NE(list.find(a), std::string::npos) << list;
        // trash-restore is run from the keep folder, where the file came from, with 0 piped in as
        // the choice of the first listed entry.
        ShellOutput("cd " + Quoted(dir_ + "keep") + " && echo 0 | " + env + " trash-restore >/dev/null 2>&1");
        EXPECT_EQ(Read(a), "kept");
    }
    // A read-only file still asks, and goes to the trash with its permissions.
    const std::string r = Make("keep/r.txt", "ro");
    chmod(r.c_str(), 0444);
    dialogs_.Answer(mrYes);
    EXPECT_TRUE(chooser_->dodeletefile(r, 0, false, false, false));
    // The trashed copy keeps mode 0444.
    EXPECT_TRUE(FileIsReadOnly(dir_ + "xdg/Trash/files/r.txt"));
    // When the trash cannot take it, the file stays: it is reported, never deleted instead.
    std::filesystem::remove_all(dir_ + "xdg/Trash");
    // A plain file named Trash blocks the trash folder, as in the overwrite test.
    Make("xdg/Trash", "in the way");
    const std::string b = Make("keep/b.txt", "b");
    dialogs_.Answer(mrOk);
    // false with b.txt still whole: a failed trash is reported, never turned into a delete.
    EXPECT_FALSE(chooser_->dodeletefile(b, 0, false, false, false));
    EXPECT_EQ(Read(b), "b");
    EXPECT_EQ(Asked().back(), "An error was encountered removing the file, " + b +
                                  "!  No trash folder can be used on its file system.");
}

// ---------------------------------------------------------------------------------------------
// Launching, printing and checksums

TEST_F(FileServicesTest, LaunchingHandsTheNameOverWhole) {
    const std::string record = dir_ + "record";
    // The script writes each argument it receives as "<arg>" on its own line into record.tmp and
    // then renames that to record. The rename makes record appear complete, so the poll below
    // never reads half a file.
    const std::string editor =
        Make("bin/editor", "#!/bin/sh\nfor a in \"$@\"; do printf '<%s>\\n' \"$a\"; done > \"" + record +
                               ".tmp\"\nmv \"" + record + ".tmp\" \"" + record + "\"\n");
    chmod(editor.c_str(), 0755);
    // The quotes, $( ), ; and * would create pwned or expand if the name passed through a shell.
    // Receiving exactly one argument equal to odd shows it did not.
    const std::string odd = Make("holiday \"best\" $(touch pwned); *.jpg", "jpeg");
    ASSERT_TRUE(chooser_->LaunchFile(editor, odd));
    // The editor runs asynchronously, so the test polls for up to 6000 × 10 ms = 60 s.
    for (int i = 0; i < 6000 && !FileExists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Read(record), "<" + odd + ">\n");
    EXPECT_FALSE(FileExists(dir_ + "pwned"));
    EXPECT_FALSE(chooser_->LaunchFile(dir_ + "no-such-editor", odd));
    // Printing without "lp" anywhere answers false.
    ScopedEnv path("PATH", dir_ + "nothing");
    EXPECT_FALSE(chooser_->ExternalFilePrint(odd));
}

TEST_F(FileServicesTest, TheChecksumIsTheXorOfLittleEndianWords) {
    std::string files, ours;
    // The sizes cover an empty file, a partial word (3), one exact word (4), lengths just past
    // 4096 and 8192, and a large file.
    for (size_t size : {size_t(0), size_t(3), size_t(4), size_t(4097), size_t(8194), size_t(100003)}) {
        std::string content(size, '\0');
        // Fills the file with a fixed byte pattern that includes zero bytes.
        for (size_t i = 0; i < size; ++i) content[i] = char((i * 7919 + i / 3) & 0xFF);
        const std::string file = Make("sum" + std::to_string(size), content);
        files += " " + Quoted(file);
        // One line per file, in the same order as the file names given to python3.
        ours += std::to_string(chooser_->GenerateFileCheckSum(file)) + "\n";
    }
    // A missing file gives a checksum of 0.
    EXPECT_EQ(chooser_->GenerateFileCheckSum(dir_ + "missing"), 0);
    // python3: words of four bytes, a last partial word padded with zeros.
    const std::string theirs = ShellOutput(
        "python3 -c 'import sys,struct\n"
        "for n in sys.argv[1:]:\n"
        " d=open(n,\"rb\").read(); d+=b\"\\0\"*(-len(d)%4); s=0\n"
        " for (w,) in struct.iter_unpack(\"<I\",d): s^=w\n"
        " print(s-(1<<32) if s>=1<<31 else s)'" +
        files);
    // Empty output means python3 could not run.
    if (theirs.empty()) GTEST_SKIP() << "no python3";
    EXPECT_EQ(ours, theirs);
}

// ---------------------------------------------------------------------------------------------
// Drives

TEST_F(FileServicesTest, DrivesAreTypedByTheirMounts) {
    // Each entry gives the mount point, the source and the file system type.
    const std::vector<TMountEntry> table{
        {"/", "/dev/sda1", "ext4"},
        {"/mnt/cd", "/dev/sr0", "iso9660"},
        {"/mnt/dvd", "/dev/sr1", "udf"},
        {"/net", "server:/share", "nfs"},
        {"/smb", "//pc/share", "cifs"},
        {"/ssh", "u@h:", "fuse.sshfs"},
        {"/media/u/STICK", "/dev/sdb1", "vfat"},
        {"/run/media/u/CARD", "/dev/sdc1", "exfat"},
    };
    // The hook names /mnt/cd as the CD-ROM drive.
    FileOpsWindow().CDRomDrive = [] { return std::string("/mnt/cd"); };
    struct Case {
        const char* Path;
        const char* Type;
        bool Removable, CdOnly;
    } cases[] = {
        {"/home/u/a.jpg", "hard disk", false, false},
        {"/mnt/cd/photos/", "CD-ROM", true, true},
        {"/mnt/dvd", "CD-ROM", true, true},
        {"/net/x", "network drive", false, false},
        {"/smb/x", "network drive", false, false},
        {"/ssh/x", "network drive", false, false},
        {"/media/u/STICK/a.jpg", "disk", true, false},
        {"/run/media/u/CARD", "disk", true, false},
        {"%photos/a.jpg", "CD-ROM", true, true},
        {"relative/a.jpg", "", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooser_->DriveTypeAsString(c.Path, table), c.Type) << c.Path;
        EXPECT_EQ(chooser_->IsRemovableDrive(c.Path, false, table), c.Removable) << c.Path;
        EXPECT_EQ(chooser_->IsRemovableDrive(c.Path, true, table), c.CdOnly) << c.Path;
    }
    // GetRemovableKind reports the kind found by the last IsRemovableDrive call, so it must be
    // called after that check.
    chooser_->IsRemovableDrive("/media/u/STICK", false, table);
    EXPECT_EQ(chooser_->GetRemovableKind(), "disk");
    chooser_->IsRemovableDrive("/mnt/cd", true, table);
    EXPECT_EQ(chooser_->GetRemovableKind(), "CD-ROM");
    // Drive roots are "/" and the mount points.
    EXPECT_TRUE(TdlgOpenDirectory::IsDriveRoot("/", table));
    // A mount point is a root with or without its trailing delimiter, but a folder below it is
    // not.
    EXPECT_TRUE(TdlgOpenDirectory::IsDriveRoot("/media/u/STICK/", table));
    EXPECT_FALSE(TdlgOpenDirectory::IsDriveRoot("/a/", table));
    EXPECT_FALSE(TdlgOpenDirectory::IsDriveRoot("/media/u/STICK/x", table));
    // ExtractFinalPath returns the last component without its delimiter.
    EXPECT_EQ(chooser_->ExtractFinalPath("/a/b/"), "b");
}

TEST_F(FileServicesTest, VolumeLabelsComeFromTheLabelFolder) {
    // The label folder holds links named after labels that point to device files. A mount's label
    // is the link that points to its device.
    const std::string device = Make("dev/sdz1", "");
    std::filesystem::create_directories(dir_ + "by-label");
    const std::vector<TMountEntry> table{
        {"/", "/dev/sda1", "ext4"}, {"/media/u/x", device, "vfat"}, {"/media/u/y", dir_ + "dev/none", "vfat"}};
    // While no link points to the device, the fallback is returned.
    EXPECT_EQ(chooser_->GetVolumeName("/media/u/x/a.jpg", "fallback", table, dir_ + "by-label"), "fallback");
    std::filesystem::create_symlink(device, dir_ + "by-label/My\\x20Photos");
    // The "\x20" escape in the link name reads back as a space.
    EXPECT_EQ(chooser_->GetVolumeName("/media/u/x/a.jpg", "fallback", table, dir_ + "by-label"), "My Photos");
    // This mount's device has no link, so its name is the fallback.
    EXPECT_EQ(chooser_->GetVolumeName("/media/u/y", "fallback", table, dir_ + "by-label"), "fallback");
    std::filesystem::remove(dir_ + "by-label/My\\x20Photos");
    std::filesystem::create_symlink(device, dir_ + "by-label/" + std::string(40, 'L'));
    // A 40-character label is cut to its first 30 characters.
    EXPECT_EQ(chooser_->GetVolumeName("/media/u/x", "", table, dir_ + "by-label"), std::string(30, 'L'));
}

TEST_F(FileServicesTest, TheMountTableAgreesWithFindmnt) {
    // findmnt (util-linux) lists every mount with its type; ours must find the same for each.
    const std::string listed = ShellOutput(
        "findmnt -J -o TARGET,FSTYPE 2>/dev/null | python3 -c 'import json,sys\n"
        "def walk(n):\n  for f in n:\n    print(f[\"target\"]+\"\\t\"+f[\"fstype\"]); walk(f.get(\"children\",[]))\n"
        "walk(json.load(sys.stdin)[\"filesystems\"])'");
    if (listed.empty()) GTEST_SKIP() << "no findmnt or python3";
    const std::vector<TMountEntry> table = MountTable();
    std::istringstream in(listed);
    int checked = 0;
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        const std::string target = line.substr(0, tab), type = line.substr(tab + 1);
        // Mounts stacked on one point: only the top one is seen through it.
        if (std::count_if(table.begin(), table.end(), [&](const TMountEntry& e) { return e.MountPoint == target; }) !=
            1)
            continue;
        EXPECT_EQ(MountOf(target, table).FileSystem, type) << target;
        const std::string drive = chooser_->DriveTypeAsString(target, table);
        if (type == "iso9660" || type == "udf") {
            EXPECT_EQ(drive, "CD-ROM") << target;
        }
        if (type == "nfs" || type == "nfs4" || type == "cifs") {
            EXPECT_EQ(drive, "network drive") << target;
        }
        EXPECT_TRUE(TdlgOpenDirectory::IsDriveRoot(target, table)) << target;
        ++checked;
    }
    // At least one mount must have been compared, so the test cannot pass without checking
    // anything.
    EXPECT_GT(checked, 0);
}

// ---------------------------------------------------------------------------------------------
// The chooser

TEST_F(FileServicesTest, TheChooserAnswersTheFolderTheDefaultOrRaises) {
    std::filesystem::create_directories(dir_ + "pick");
    std::string dir;
    // The form shown is the chooser itself. The OK click in the callback sets the folder, and
    // AskDirectory returns true with it.
    dialogs_.AnswerForm(mrCancel, [&](TCustomForm* Form) {
        EXPECT_EQ(Form, chooser_);
        EXPECT_EQ(chooser_->lbldlgopen->GetCaption(), "Where to?");
        chooser_->directoryedit->SetText(dir_ + "pick/");
        chooser_->OKbtnClick(chooser_->OKbtn);
    });
    EXPECT_TRUE(chooser_->AskDirectory(dir, "", false, "Where to?"));
    EXPECT_EQ(dir, dir_ + "pick/");
    // Cancel: the default, or an exception for "raise" in any case.
    dialogs_.AnswerForm(mrCancel).AnswerForm(mrCancel).AnswerForm(mrCancel);
    // On cancel, dir becomes the default and the call returns false. An empty caption shows the
    // chooser's standard caption.
    EXPECT_FALSE(chooser_->AskDirectory(dir, "/some/default/", false, ""));
    EXPECT_EQ(dir, "/some/default/");
    EXPECT_EQ(chooser_->lbldlgopen->GetCaption(), "Please select a directory");
    // The "raise" default is matched in either case and throws EAbort instead of returning.
    EXPECT_THROW(chooser_->AskDirectory(dir, "RAISE", false, ""), EAbort);
    EXPECT_THROW(chooser_->AskDirectory(dir, "raise", false, ""), EAbort);
    // An empty edit is refused; a missing folder is made after asking.
    dialogs_
        .AnswerForm(mrCancel,
                    [&](TCustomForm*) {
                        chooser_->directoryedit->SetText("");
                        chooser_->OKbtnClick(chooser_->OKbtn);
                        EXPECT_EQ(chooser_->GetModalResult(), mrNone);
                        chooser_->directoryedit->SetText(dir_ + "made/here");
                        chooser_->OKbtnClick(chooser_->OKbtn);
                    })
        .Answer(mrOk)
        .Answer(mrOk);
    EXPECT_TRUE(chooser_->AskDirectory(dir, "", false, ""));
    EXPECT_TRUE(DirectoryExists(dir_ + "made/here"));
    EXPECT_EQ(Asked()[Asked().size() - 2], "Please select a directory.");
}

TEST_F(FileServicesTest, TheChooserKeepsItsHeightWithinLimits) {
    Integer stored = 0;
    Integer remembered = 250;
    FileOpsWindow().OpenDlgHeight = [&] { return remembered; };
    FileOpsWindow().SetOpenDlgHeight = [&](Integer H) { stored = H; };
    // A remembered 250 opens at 400, 300 opens at 300, and 100000 opens at 400. SetHeight(200)
    // while open is held at 286 or more, and so is the height stored on close. The init-captures
    // copy the structured bindings, which a C++17 lambda cannot capture directly.
    for (auto [asked, shown] : {std::pair{250, 400}, std::pair{300, 300}, std::pair{100000, 400}}) {
        remembered = asked;
        dialogs_.AnswerForm(mrCancel, [&, asked = asked, shown = shown](TCustomForm*) {
            EXPECT_EQ(chooser_->GetHeight(), shown) << asked;
            chooser_->SetHeight(200);
            EXPECT_GE(chooser_->GetHeight(), 286);
        });
        std::string dir;
        chooser_->AskDirectory(dir, "", false, "");
        // The stored value comes from the SetOpenDlgHeight hook when the chooser closes.
        EXPECT_GE(stored, 286);
    }
}

// ---------------------------------------------------------------------------------------------
// Folder commands

class FolderCommandsTest : public FileServicesTest {
protected:
    void SetUp() override {
        FileServicesTest::SetUp();
        // The shell tree is parented to a form of its own and installed as the MainTree hook.
        // Refresh requests are counted in refreshes_.
        form_ = new TForm(nullptr);
        tree_ = new TShellTree(form_);
        tree_->SetParent(form_);
        tree_->SetReadOnly(true);
        FileOpsWindow().MainTree = [this] { return tree_; };
        FileOpsWindow().SetTreeRefreshPending = [this] { ++refreshes_; };
    }
    void TearDown() override {
        form_->Free();
        FileServicesTest::TearDown();
    }
    // Answers the next input form with Text (mrOk) or cancels it.
    void AnswerInput(const std::string& Text, TModalResult Result = mrOk) {
        // Text is captured by value because the callback runs only later, when the input form
        // opens.
        dialogs_.AnswerForm(Result, [Text](TCustomForm* Form) {
            auto* input = dynamic_cast<TdlgInput*>(Form);
            ASSERT_NE(input, nullptr);
            input->edtvalue->SetText(Text);
        });
    }
    TForm* form_ = nullptr;
    TShellTree* tree_ = nullptr;
    int refreshes_ = 0;
};

TEST_F(FolderCommandsTest, FoldersAreMadeRenamedAndDeleted) {
    std::filesystem::create_directories(dir_ + "photos");
    // The clicked folder is the one each folder command acts on.
    chooser_->SetClickedDirectory(dir_ + "photos");
    AnswerInput("2024 trip");
    chooser_->ProcessCreateDirectoryClick(tree_);
    EXPECT_TRUE(DirectoryExists(dir_ + "photos/2024 trip"));
    // Requests()[0] is the input form, which carries the create caption.
    EXPECT_EQ(dialogs_.Requests()[0].Caption, "Create Sub-Directory");
    // A name that is more than one level fails.
    AnswerInput("a/b");
    // mrOk answers the error message.
    dialogs_.Answer(mrOk);
    chooser_->ProcessCreateDirectoryClick(tree_);
    EXPECT_EQ(Asked().back(), "Error encountered creating the directory, " + dir_ + "photos/a/b");
    EXPECT_FALSE(DirectoryExists(dir_ + "photos/a"));
    // The system's refusals say their cause: a name of 100 characters and 300 bytes is too long, a
    // folder of the name is there already.
    std::string wide;
    // Each character is 3 bytes in UTF-8, so 100 characters are 300 bytes, over the 255-byte name
    // limit of common Linux file systems.
    for (int i = 0; i < 100; ++i) wide += "\xe6\x97\xa5";
    for (const auto& [name, cause] : {std::pair<std::string, std::string>{wide, "File name too long."},
                                      std::pair<std::string, std::string>{"2024 trip", "File exists."}}) {
        AnswerInput(name);
        dialogs_.Answer(mrOk);
        chooser_->ProcessCreateDirectoryClick(tree_);
        // The system's cause follows the path after ".  ".
        EXPECT_EQ(Asked().back(),
                  "Error encountered creating the directory, " + dir_ + "photos/" + name + ".  " + cause);
    }

    chooser_->SetClickedDirectory(dir_ + "photos/2024 trip");
    AnswerInput("Trip");
    chooser_->ProcessRenameDirectoryClick(tree_);
    EXPECT_TRUE(DirectoryExists(dir_ + "photos/Trip"));
    EXPECT_FALSE(DirectoryExists(dir_ + "photos/2024 trip"));
    // A rename never replaces a folder that is there (the system's cause said), nor moves it
    // elsewhere.
    std::filesystem::create_directories(dir_ + "photos/Other");
    // An existing name gives the system's "File exists.", while "../escaped" is refused with no
    // cause, so that message ends at the path.
    for (const auto& [name, cause] : {std::pair<std::string, std::string>{"Other", ".  File exists."},
                                      std::pair<std::string, std::string>{"../escaped", ""}}) {
        chooser_->SetClickedDirectory(dir_ + "photos/Trip");
        AnswerInput(name);
        dialogs_.Answer(mrOk);
        chooser_->ProcessRenameDirectoryClick(tree_);
        EXPECT_EQ(Asked().back(), "Lumora encountered an error renaming the folder, " + dir_ + "photos/Trip/" + cause)
            << name;
    }
    EXPECT_TRUE(DirectoryExists(dir_ + "photos/Trip"));

    chooser_->SetClickedDirectory(dir_ + "photos/Trip");
    // Cancel refuses the first delete of the empty Trip. The mrOk is used by the second delete,
    // after a.jpg is added, and removes the folder with its content.
    dialogs_.Answer(mrCancel).Answer(mrOk);
    chooser_->ProcessDeleteDirectoryClick(tree_);
    EXPECT_TRUE(DirectoryExists(dir_ + "photos/Trip"));
    Make("photos/Trip/a.jpg", "a");
    chooser_->ProcessDeleteDirectoryClick(tree_);
    EXPECT_FALSE(DirectoryExists(dir_ + "photos/Trip"));
    EXPECT_EQ(Asked().back(), "DIRECTORY DELETION\n\nAre you sure you want to permanently delete the directory, " +
                                  dir_ + "photos/Trip/, with everything in it?");
    // To the trash while that is on.
    recycle_ = true;
    chooser_->SetClickedDirectory(dir_ + "photos/Other");
    dialogs_.Answer(mrOk);
    chooser_->ProcessDeleteDirectoryClick(tree_);
    EXPECT_TRUE(DirectoryExists(dir_ + "xdg/Trash/files/Other"));
    EXPECT_EQ(Asked().back(),
              "DIRECTORY DELETION\n\nAre you sure you want to remove the directory, " + dir_ + "photos/Other/?");
}

TEST_F(FolderCommandsTest, DriveRootsAreLeftAlone) {
    // "/" and a mount point: nothing is asked or done.
    for (const std::string& root : {std::string("/"), std::string("/proc/")}) {
        chooser_->SetClickedDirectory(root);
        chooser_->ProcessRenameDirectoryClick(tree_);
        chooser_->ProcessMoveCopyDirectoryClick(tree_, true);
        chooser_->ProcessMoveCopyDirectoryClick(tree_, false);
        chooser_->ProcessDeleteDirectoryClick(tree_);
        EXPECT_FALSE(chooser_->DoMoveCopyDirectory(true, root, dir_));
    }
    EXPECT_TRUE(dialogs_.Requests().empty());
    // A three-letter folder is no drive.
    std::filesystem::create_directories(dir_ + "abc");
    // Without a table argument, a folder of three letters is not taken as a drive root.
    EXPECT_FALSE(TdlgOpenDirectory::IsDriveRoot(dir_ + "abc"));
}

// In the chooser of Copy Directory what the user types replaces the name the edit offers, and a
// relative name is taken in the folder the chooser's tree shows, the question to make it naming
// the whole path.
TEST_F(FolderCommandsTest, TheChooserTakesWhatIsTypedWholeAndRelativeNamesInTheFolderShown) {
    Make("src/album/a.jpg", "a");
    std::filesystem::create_directories(dir_ + "dest");
    // The edit starts with src/. Typing after the focus replaces that text, so the copy lands in
    // dest/album.
    chooser_->directoryedit->SetText(dir_ + "src/");
    chooser_->SetClickedDirectory(dir_ + "src/album");
    dialogs_.AnswerForm(mrCancel, [this](TCustomForm*) {
        chooser_->directoryedit->SetFocus();
        uitest::TypeText(chooser_->directoryedit, dir_ + "dest/");
        chooser_->OKbtnClick(chooser_->OKbtn);
    });
    chooser_->ProcessMoveCopyDirectoryClick(tree_, false);
    EXPECT_EQ(Read(dir_ + "dest/album/a.jpg"), "a");

    chooser_->SetClickedDirectory(dir_ + "src/album");
    std::string shown;
    dialogs_
        .AnswerForm(mrCancel,
                    [&](TCustomForm*) {
                        // The tree is pointed at dest before a relative name is typed. The chooser
                        // resolves new/deeper against this folder.
                        chooser_->directorylist->SetPath(dir_ + "dest");
                        shown = chooser_->directorylist->GetPath();
                        chooser_->directoryedit->SetText("new/deeper");
                        chooser_->OKbtnClick(chooser_->OKbtn);
                    })
        .Answer(mrOk);
    chooser_->ProcessMoveCopyDirectoryClick(tree_, false);
    // GetPath may lack the trailing delimiter, so it is added before the comparison.
    ASSERT_EQ(IncludeTrailingPathDelimiter(shown), dir_ + "dest/");
    EXPECT_EQ(Asked().back(), "The directory, " + dir_ + "dest/new/deeper does not exist.  Would you like to create it?");
    EXPECT_EQ(Read(dir_ + "dest/new/deeper/album/a.jpg"), "a");
    EXPECT_EQ(dialogs_.Pending(), 0u);
}

TEST_F(FolderCommandsTest, FoldersAreMovedAndCopiedButNeverIntoThemselves) {
    Make("src/album/a.jpg", "a");
    Make("src/album/deep/b.jpg", "b");
    std::filesystem::create_directories(dir_ + "dest");
    // Folder is captured by value because the callback runs when the chooser opens.
    auto choose = [this](const std::string& Folder) {
        dialogs_.AnswerForm(mrCancel, [this, Folder](TCustomForm*) {
            chooser_->directoryedit->SetText(Folder);
            chooser_->OKbtnClick(chooser_->OKbtn);
        });
    };
    chooser_->SetClickedDirectory(dir_ + "src/album");
    choose(dir_ + "dest/");
    chooser_->ProcessMoveCopyDirectoryClick(tree_, false);
    EXPECT_EQ(Read(dir_ + "dest/album/deep/b.jpg"), "b");
    EXPECT_EQ(Read(dir_ + "src/album/a.jpg"), "a");
    // The first request is the chooser itself, asking where to copy.
    EXPECT_EQ(dialogs_.Requests()[0].DialogClass, "TdlgOpenDirectory");
    // Onto itself: nothing happens; below itself: refused with the warning, nothing moves.
    chooser_->SetClickedDirectory(dir_ + "src/album");
    choose(dir_ + "src/album/");
    chooser_->ProcessMoveCopyDirectoryClick(tree_, true);
    // Only the chooser was asked, bringing the total to two; a folder moved onto itself produces
    // no message.
    EXPECT_EQ(dialogs_.Requests().size(), 2u);
    chooser_->SetClickedDirectory(dir_ + "src/album");
    choose(dir_ + "src/album/deep/");
    // mrOk answers the refusal for a destination below the source.
    dialogs_.Answer(mrOk);
    chooser_->ProcessMoveCopyDirectoryClick(tree_, true);
    EXPECT_EQ(Asked().back(), "Error encountered whilst attempting to move theis directory, " + dir_ +
                                  "src/album/.  Please ensure that you have full access to this directory!  The "
                                  "destination, " +
                                  dir_ + "src/album/deep/, is inside the folder.");
    EXPECT_EQ(Read(dir_ + "src/album/deep/b.jpg"), "b");
    EXPECT_EQ(dialogs_.Pending(), 0u);
    // Moved, the folder is gone from its place.
    chooser_->SetClickedDirectory(dir_ + "src/album");
    std::filesystem::create_directories(dir_ + "dest2");
    choose(dir_ + "dest2/");
    chooser_->ProcessMoveCopyDirectoryClick(tree_, true);
    EXPECT_EQ(Read(dir_ + "dest2/album/a.jpg"), "a");
    EXPECT_FALSE(DirectoryExists(dir_ + "src/album"));
}

// A folder copied or moved onto a real disk that is full, or read-only, is told in one message
// that names the file and the system's cause, and stays whole where it was: the test program
// runs again with a private tmpfs, too small for the folder, mounted before the toolkit starts.
constexpr const char* kFolderTmpfs = "LUMORA_FOLDER_COMMANDS_TMPFS";

TEST_F(FolderCommandsTest, AFolderCopiedOrMovedOntoAFullOrReadOnlyDiskIsToldOnceWithItsCause) {
    // ran is empty when no child with a private tmpfs can be started; otherwise it holds whether
    // the child's tests passed.
    const auto ran = RunTestsWithTmpfs(dir_ + "disk/", 64, "FolderCommandsOnTmpfs.*", 1, kFolderTmpfs);
    if (!ran) GTEST_SKIP() << "the system refuses a private tmpfs";
    EXPECT_TRUE(*ran);
}

// The child of the test above; skipped everywhere else.
class FolderCommandsOnTmpfs : public FolderCommandsTest {
protected:
    void SetUp() override {
        // Skipping before the parent's SetUp means nothing is built in an ordinary run.
        if (!std::getenv(kFolderTmpfs)) LUMORA_CHILD_CASE_ONLY() << "runs inside FolderCommandsTest.AFolderCopiedOrMoved...";
        FolderCommandsTest::SetUp();
    }
    void TearDown() override {
        // gtest runs TearDown after a skip in SetUp. The parent's TearDown frees what its SetUp
        // made, so it runs only where SetUp went on.
        if (std::getenv(kFolderTmpfs)) FolderCommandsTest::TearDown();
    }
};

TEST_F(FolderCommandsOnTmpfs, CopiesAndMovesAFolderOntoIt) {
    const std::string disk = IncludeTrailingPathDelimiter(std::getenv(kFolderTmpfs));
    const std::string big(256 * 1024, 'b');
    Make("src/album/a.jpg", "a");
    Make("src/album/big.jpg", big);
    // Kept to check, after every failed copy or move, that the source folder is exactly as it was.
    const std::map<std::string, std::string> album = Files(dir_ + "src/album/");
    struct TCase {
        bool Move, ReadOnly;
        std::string Failure;
    };
    // A full disk names the source file and the target path with "No space left on device". A
    // read-only disk names the target album with the system's cause. The read-only rows come last
    // because nothing makes the disk writable again.
    const TCase cases[] = {
        {false, false,
         "Cannot copy " + dir_ + "src/album/big.jpg: Cannot write file " + disk +
             "album/big.jpg. No space left on device."},
        {true, false,
         "Cannot move " + dir_ + "src/album/big.jpg: Cannot write file " + disk +
             "album/big.jpg. No space left on device."},
        {false, true, "Cannot copy " + disk + "album: Read-only file system."},
        {true, true, "Cannot move " + disk + "album: Read-only file system."},
    };
    for (const TCase& c : cases) {
        const std::string verb = c.Move ? "move" : "copy";
        SCOPED_TRACE(verb + (c.ReadOnly ? " onto the read-only disk" : " onto the full disk"));
        // Removes any partial album left by the previous case.
        std::filesystem::remove_all(disk + "album");
        if (c.ReadOnly) {
            ASSERT_EQ(mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
        }
        // Clearing ensures Asked() holds only this case's two requests: the chooser and the one
        // message.
        dialogs_.Clear();
        chooser_->SetClickedDirectory(dir_ + "src/album");
        dialogs_.AnswerForm(mrCancel, [this, disk](TCustomForm*) {
            chooser_->directoryedit->SetText(disk);
            chooser_->OKbtnClick(chooser_->OKbtn);
        });
        // mrOk answers the single error message.
        dialogs_.Answer(mrOk);
        chooser_->ProcessMoveCopyDirectoryClick(tree_, c.Move);
        // The folder chooser, then the one message.
        ASSERT_EQ(Asked().size(), 2u);
        EXPECT_EQ(Asked()[1], "Error encountered whilst attempting to " + verb + " theis directory, " + dir_ +
                                  "src/album/.  Please ensure that you have full access to this directory!  " +
                                  c.Failure);
        EXPECT_EQ(Files(dir_ + "src/album/"), album);
    }
}

// When the chooser's own tree is the sender, the destination is asked in the folder browse form
// instead of the chooser.
TEST_F(FolderCommandsTest, TheChoosersOwnTreeAsksInTheFolderBrowseDialog) {
    Make("src/album/a.jpg", "a");
    std::filesystem::create_directories(dir_ + "dest");
    // The hook supplies the most recent destination the browse form opens on.
    FileOpsWindow().RecentDestination = [this] { return dir_ + "dest/"; };
    chooser_->SetClickedDirectory(dir_ + "src/album");
    dialogs_.AnswerForm(mrOk, [this](TCustomForm* Form) {
        auto* browse = dynamic_cast<TBrowseFolderForm*>(Form);
        ASSERT_NE(browse, nullptr);
        EXPECT_EQ(browse->lblTitle->GetCaption(), "Where would you like to copy the directory, " + dir_ + "src/album/");
        // It opens on the most recent destination.
        EXPECT_EQ(browse->FolderTree->GetPath(), dir_ + "dest");
    });
    chooser_->ProcessMoveCopyDirectoryClick(chooser_->directorylist, false);
    EXPECT_EQ(Read(dir_ + "dest/album/a.jpg"), "a");
    // Cancelled: nothing is copied.
    std::filesystem::remove_all(dir_ + "dest/album");
    dialogs_.AnswerForm(mrCancel);
    chooser_->ProcessMoveCopyDirectoryClick(chooser_->directorylist, false);
    EXPECT_FALSE(DirectoryExists(dir_ + "dest/album"));
}

// ---------------------------------------------------------------------------------------------
// The input form

TEST_F(FileServicesTest, TheInputFormGivesItsTextCommaTextOrTheCancelValue) {
    dialogs_.AnswerForm(mrOk, [](TCustomForm* Form) {
        auto* input = dynamic_cast<TdlgInput*>(Form);
        EXPECT_EQ(input->GetCaption(), "Caption");
        EXPECT_EQ(input->lblmessage->GetCaption(), "Prompt");
        EXPECT_EQ(input->edtvalue->GetText(), "start");
        EXPECT_EQ(input->edtvalue->GetMaxLength(), 5);
        // The text is typed into the edit, and MaxLength 5 limits the result to at most five
        // characters.
        uitest::TypeText(input->edtvalue, "ed and more");
    });
    const std::string typed = InputDialog("Caption", "Prompt", "start", "cancelled", 5);
    EXPECT_LE(typed.size(), 5u);
    dialogs_.AnswerForm(mrCancel);
    // A cancelled form returns the cancel value as given.
    EXPECT_EQ(InputDialog("Caption", "Prompt", "start", "cancelled", 5), "cancelled");
    // Several lines come back as one comma text.
    dialogs_.AnswerForm(mrOk, [](TCustomForm* Form) {
        auto* input = dynamic_cast<TdlgInput*>(Form);
        EXPECT_FALSE(input->edtvalue->GetVisible());
        EXPECT_TRUE(input->txtDescription->GetVisible());
        input->txtDescription->SetText("first line\nsecond, with comma\n\"quoted\"");
    });
    // Each line is quoted, commas are kept inside the quotes, and quotes are doubled. For example,
    // "quoted" becomes """quoted""".
    EXPECT_EQ(InputDialog("C", "P", "", "x", -1), "\"first line\",\"second, with comma\",\"\"\"quoted\"\"\"");
    // The check box's state comes back whatever the answer.
    bool checked = false;
    dialogs_.AnswerForm(mrCancel, [](TCustomForm* Form) {
        auto* input = dynamic_cast<TdlgInput*>(Form);
        EXPECT_TRUE(input->ChkCheckBox->GetVisible());
        EXPECT_EQ(input->ChkCheckBox->GetCaption(), "Also this");
        input->ChkCheckBox->SetChecked(true);
    });
    // The cancel value is returned, and the check box's state still reaches checked.
    EXPECT_EQ(SpecialInputDialog("C", "P", "v", "none", 10, "Also this", checked), "none");
    EXPECT_TRUE(checked);
}

}  // namespace
