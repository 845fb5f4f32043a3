// The main window's tool launchers on a started program: e-mailing the selection through the
// mail library beside the program (the real one with a recording xdg-email, and test libraries
// answering a chosen result, held until the test lets them go, or lacking the export), the FAQ,
// the formats dialog's bracket and the folder tree's menu on the root.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/tests/program_test.h"
#include "dialogs/open_directory.h"
#include "catalogue/img_functions.h"
#include "framework/graphics.h"
#include "framework/menus.h"
#include "imaging/img_view.h"
#include "mailer/mailvane.h"
#include "platform/file_copy.h"

namespace {

const std::string kMailLibraryMessage =
    "An error was encountered calling the library, 'Mailvane.so'!  It may be missing or an incorrect version.  "
    "Please reinstall this software";

class ToolsTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        bin_ = dir_ + "bin/";
        ASSERT_TRUE(ForceDirectories(bin_));
        record_ = dir_ + "record";
        // xdg-email, xdg-open and lp write down their arguments, a line each, and add a line to
        // the launches.
        for (const char* stub : {"xdg-email", "xdg-open", "lp"}) {
            std::ofstream(bin_ + stub) << "#!/bin/sh\n"
                                          "echo \"$0\" >> \"$LUMORA_RECORD.launches\"\n"
                                          "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$LUMORA_RECORD.tmp\"\n"
                                          "mv \"$LUMORA_RECORD.tmp\" \"$LUMORA_RECORD\"\n";
            chmod((bin_ + stub).c_str(), 0755);
        }
        env_.emplace_back("PATH", ExcludeTrailingPathDelimiter(bin_) + ":/usr/bin:/bin");
        env_.emplace_back("LUMORA_RECORD", record_);
        env_.emplace_back("LUMORA_MAIL_RECORD", record_);
        RunOnce();
        StoreFormats("*.jpg;*.png;", "*.txt;", {{"OfficeFormat", "*.doc;#0#0#0#"}});
    }

    // Puts a library beside the program as the mail library.
    void InstallMailLibrary(const std::string& Library) {
        ASSERT_TRUE(CopyFileVerified(Library, program_ + MAILVANE_LIBRARY_NAME)) << Library;
    }
    // The lines the last stub wrote, waiting up to WaitMs for a detached one.
    std::vector<std::string> Recorded(int WaitMs = 30000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitMs);
        while (!FileExists(record_) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> lines;
        std::ifstream in(record_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        DeleteFile(record_);
        return lines;
    }
    // How many times the stubs ran.
    int Launches() {
        std::ifstream in(record_ + ".launches");
        int lines = 0;
        for (std::string line; std::getline(in, line);) ++lines;
        return lines;
    }
    // Whether a library from the program folder is still mapped.
    bool MailLibraryMapped() {
        std::ifstream maps("/proc/self/maps");
        for (std::string line; std::getline(maps, line);)
            if (line.find(program_ + MAILVANE_LIBRARY_NAME) != std::string::npos) return true;
        return false;
    }
    // Runs the loop until the e-mail actions have been answered (the library is unloaded then).
    bool MailAnswered() {
        return uitest::WaitUntil([this] { return !MailLibraryMapped(); });
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const TDialogRequest& r : dialogs_.Requests()) texts.push_back(r.Kind == dkForm ? r.DialogClass : r.Text);
        return texts;
    }

    std::string bin_, record_;
};

TEST_F(ToolsTest, EmailHandsTheCurrentFileOrTheSelectionInListOrderToTheMailLibrary) {
    InstallMailLibrary(std::string(LUMORA_PROGRAM_DIR) + "/" + MAILVANE_LIBRARY_NAME);
    StartIn({"a.jpg", "b.txt", "c.png", "d.jpg"});
    frmMain->Settings.BeepOnAction = true;
    const Integer beeps = dialogs_.Beeps();
    // One file selected: the current file.
    Select({"b.txt"});
    frmMain->actEmailFile->Execute();
    EXPECT_TRUE(MailAnswered());
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"--utf8", "--attach", folder_ + "b.txt"}));
    // Three: their full names in the list's order, whichever was chosen first.
    Select({"d.jpg", "a.jpg", "c.png"});
    frmMain->actEmailFile->Execute();
    std::vector<std::string> expected{"--utf8"};
    for (const std::string& name : SelectedInListOrder()) {
        expected.push_back("--attach");
        expected.push_back(folder_ + name);
    }
    EXPECT_TRUE(MailAnswered());
    EXPECT_EQ(Recorded(), expected);
    // Handed over: the action beep and no message.
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(dialogs_.Beeps(), beeps + 2);
}

TEST_F(ToolsTest, EachMailResultHasItsMessageAndTheLibraryIsUnloadedEveryTime) {
    InstallMailLibrary(std::string(LUMORA_MAIL_STUBS) + "/mail_stub_answer.so");
    StartIn({"a.jpg"});
    Select({"a.jpg"});
    frmMain->Settings.BeepOnAction = true;
    struct Case {
        const char* Result;
        std::string Message;  // "" for the action beep
    } cases[] = {
        {"0", ""},
        {"1", "Your e-mail was not sent successfully!"},
        {"2", "Lumora was unable to log onto your e-mail software!"},
        {"5",
         "Desktop mail hand-over (xdg-email) support could not be detected on this system.  You may not have "
         "e-mail software for the desktop's mail hand-over installed, or it may be installed incorrectly"},
        {"3", "An error was encountered whilst sending your e-mail!"},
        {"-1", "An error was encountered whilst sending your e-mail!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Result);
        ScopedEnv result("LUMORA_MAIL_RESULT", c.Result);
        dialogs_.Clear();
        const Integer beeps = dialogs_.Beeps();
        if (!c.Message.empty()) dialogs_.Answer(mrOk);
        frmMain->actEmailFile->Execute();
        EXPECT_TRUE(MailAnswered());
        // The list the library read, without short names.
        EXPECT_EQ(Recorded(0), (std::vector<std::string>{"short names 0", folder_ + "a.jpg"}));
        EXPECT_EQ(Messages(), c.Message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Message});
        if (!c.Message.empty()) {
            EXPECT_EQ(dialogs_.Requests()[0].DlgType, mtWarning);
        }
        EXPECT_EQ(dialogs_.Beeps() - beeps, c.Message.empty() ? 1 : 0);
    }
}

TEST_F(ToolsTest, AMissingLibraryOrOneWithoutTheExportGivesTheLibraryMessage) {
    StartIn({"a.jpg"});
    Select({"a.jpg"});
    // The message, then the library's file, what it is for and the loader's cause.
    const std::string file = program_ + MAILVANE_LIBRARY_NAME;
    const std::string role = ", which hands e-mail to the desktop's mail client: ";
    // None beside the program.
    dialogs_.Answer(mrOk);
    frmMain->actEmailFile->Execute();
    EXPECT_EQ(Messages(), std::vector<std::string>{kMailLibraryMessage + "\n\n" + file + role + file +
                                                   ": cannot open shared object file: No such file or directory"});
    // One without SendEmail: the same, and it is unloaded again.
    InstallMailLibrary(std::string(LUMORA_MAIL_STUBS) + "/mail_stub_no_export.so");
    dialogs_.Clear();
    dialogs_.Answer(mrOk);
    frmMain->actEmailFile->Execute();
    EXPECT_TRUE(MailAnswered());
    EXPECT_EQ(Messages(),
              std::vector<std::string>{kMailLibraryMessage + "\n\n" + file + role + "it has no entry point SendEmail"});
    EXPECT_TRUE(Recorded(0).empty());
}

TEST_F(ToolsTest, TheWindowNeverWaitsForTheMailClientAndALaterFailureIsStillTold) {
    // A mail library whose call runs until the test lets it go, then fails, as a mail client that
    // stays in the foreground and then gives up does. (Not the real library with a held command:
    // that one counts a command still running after five seconds as handed over, and a loaded
    // machine may take longer than that between the test's steps.)
    const std::string release = dir_ + "release", starts = release + ".starts";
    ScopedEnv hold("LUMORA_MAIL_HOLD", release);
    ScopedEnv result("LUMORA_MAIL_RESULT", std::to_string(MAILVANE_NOT_SENT));
    InstallMailLibrary(std::string(LUMORA_MAIL_STUBS) + "/mail_stub_answer.so");
    StartIn({"a.jpg"});
    Select({"a.jpg"});
    frmMain->Settings.BeepOnAction = true;
    const Integer beeps = dialogs_.Beeps();
    auto startCount = [&] {
        std::ifstream in(starts);
        return std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
    };
    frmMain->actEmailFile->Execute();
    ASSERT_TRUE(uitest::WaitUntil([&] { return startCount() == 1; }));
    // The command returned with the mail client still held: nothing is told yet, and a second
    // e-mail waits its turn.
    frmMain->actEmailFile->Execute();
    EXPECT_EQ(startCount(), 1);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(dialogs_.Beeps(), beeps);
    EXPECT_TRUE(MailLibraryMapped());
    dialogs_.Answer(mrOk);
    dialogs_.Answer(mrOk);
    std::ofstream(release) << "go";
    const std::vector<std::string> failed(2, "Your e-mail was not sent successfully!");
    EXPECT_TRUE(uitest::WaitUntil([&] { return Messages() == failed; }));
    EXPECT_TRUE(MailAnswered());
    EXPECT_EQ(startCount(), 2);
    EXPECT_EQ(dialogs_.Beeps(), beeps);
}

TEST_F(ToolsTest, EmailWithoutACurrentFileRefusesWithTheSelectionMessage) {
    InstallMailLibrary(std::string(LUMORA_MAIL_STUBS) + "/mail_stub_answer.so");
    StartIn({});
    // The command is off without files; its handler refuses too.
    EXPECT_FALSE(frmMain->actEmailFile->GetEnabled());
    dialogs_.Answer(mrOk);
    frmMain->actEmailFileExecute(nullptr);
    EXPECT_EQ(Messages(), std::vector<std::string>{"You have not selected any files!"});
    // A mail sent meanwhile would have been answered, its command ended, once the library is
    // unloaded.
    EXPECT_TRUE(MailAnswered());
    EXPECT_TRUE(Recorded(0).empty());
}

TEST_F(ToolsTest, TheFAQOpensBesideTheProgramOrIsReportedMissing) {
    StartIn({"a.jpg"});
    auto* faq = dynamic_cast<TMenuItem*>(frmMain->FindComponent("mkFAQ"));
    ASSERT_NE(faq, nullptr);
    EXPECT_TRUE(faq->GetVisible());
    dialogs_.Answer(mrOk);
    faq->Click();
    EXPECT_EQ(Messages(), std::vector<std::string>{"Lumora cannot locate the file, " + program_ + "FAQ.txt"});
    Make(program_ + "FAQ.txt", "questions");
    dialogs_.Clear();
    faq->Click();
    EXPECT_EQ(Recorded(), std::vector<std::string>{program_ + "FAQ.txt"});
    // Only this second click started the viewer: a start for the missing file, begun before it,
    // has been counted by now.
    EXPECT_EQ(Launches(), 1);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ToolsTest, TheFormatsDialogRunsInsideItsBracketAndOKRebuildsTheFilter) {
    StartIn({"a.jpg", "b.txt"});
    auto* formats = dynamic_cast<TMenuItem*>(frmMain->FindComponent("Formats1"));
    ASSERT_NE(formats, nullptr);
    EXPECT_TRUE(formats->GetVisible());
    bool bracketOpen = false;
    dialogs_.AnswerForm(mrOk, [&](TCustomForm*) { bracketOpen = !frmMain->State.NoDialogOpen; });
    frmMain->FilterBox->GetItems()->Clear();
    formats->Click();
    EXPECT_EQ(Messages(), std::vector<std::string>{"TdlgFormats"});
    EXPECT_TRUE(bracketOpen);
    EXPECT_TRUE(frmMain->State.NoDialogOpen);
    EXPECT_GT(frmMain->FilterBox->GetItems()->GetCount(), 0);
}

TEST_F(ToolsTest, TheFolderTreeMenuKeepsItsFolderCommandsOffOnTheRoot) {
    StartIn({"a.jpg"});
    auto enabled = [](const char* Name) {
        return dynamic_cast<TMenuItem*>(frmMain->FindComponent(Name))->GetEnabled();
    };
    for (const std::string& path : {std::string("/"), ExcludeTrailingPathDelimiter(folder_)}) {
        frmMain->DirTree->SetPath(path);
        frmMain->PopDir->OnPopup(frmMain->PopDir);
        const bool root = path == "/";
        for (const char* name : {"mkRenameDirectory", "mkMoveDir", "mkCopyDir", "puDeleteDir"})
            EXPECT_EQ(enabled(name), !root) << path << " " << name;
    }
}

TEST_F(ToolsTest, AnOfficeFileIsPrintedByTheSystemAndAFailureIsTold) {
    StartIn({"letter.doc", "a.jpg"});
    Select({"letter.doc"});
    ASSERT_EQ(frmMain->CurrentFile.FileType, lmOffice);
    frmMain->actFilePrintExecute(nullptr);
    EXPECT_EQ(Recorded(), std::vector<std::string>{folder_ + "letter.doc"});
    EXPECT_TRUE(Messages().empty());
    // Without lp the system cannot print it.
    DeleteFile(bin_ + "lp");
    env_.emplace_back("PATH", ExcludeTrailingPathDelimiter(bin_));
    dialogs_.Answer(mrOk);
    frmMain->actFilePrintExecute(nullptr);
    EXPECT_EQ(Messages(), std::vector<std::string>{"An error was encountered printing the file, letter.doc!  The "
                                                   "printing system's command, lp, is not installed."});
}

TEST_F(ToolsTest, TheThumbnailsMenuFollowsTheListTheViewAndItsSelection) {
    StartIn({});
    auto item = [](const char* Name) { return dynamic_cast<TMenuItem*>(frmMain->FindComponent(Name)); };
    frmMain->mnuThumbnailsClick(nullptr);
    EXPECT_FALSE(item("mkSelAsThumb")->GetVisible());
    EXPECT_FALSE(item("mkCaptureVideotoThumb")->GetVisible());
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(40, 30);
    TImgFunctions img(nullptr);
    ASSERT_TRUE(img.SaveBitmapToFile(&picture, folder_ + "a.png", false, false, 0));
    frmMain->pukRefreshClick(nullptr);
    Settle();
    Select({"a.png"});
    frmMain->DoLoadFile();
    Settle();
    frmMain->mnuThumbnailsClick(nullptr);
    EXPECT_FALSE(item("mkSelAsThumb")->GetVisible());
    frmMain->imgimage->SelectRectangle(2, 2, 20, 20);
    frmMain->mnuThumbnailsClick(nullptr);
    EXPECT_TRUE(item("mkSelAsThumb")->GetVisible());
    EXPECT_FALSE(item("mkCaptureVideotoThumb")->GetVisible());
}

}  // namespace
