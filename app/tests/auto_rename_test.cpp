// The file renamer on fixture folders: false extensions and back with descriptions following,
// collisions by number or through the overwrite protocol, its refusals and failures.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "app/browse_rules.h"
#include "app/tests/image_test_support.h"
#include "catalogue/descriptions.h"
#include "dialogs/auto_rename.h"
#include "dialogs/file_ops_window.h"
#include "dialogs/open_directory.h"
#include "dialogs/overwrite.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/exceptions.h"
#include "framework/file_utils.h"
#include "framework/list_controls.h"
#include "framework/std_controls.h"
#include "framework/testing/ui_test.h"
#include "framework/tests/scratch_folder.h"

namespace {

// A description as the store keeps it.
std::string Stored(const std::string& CommaText) {
    // Stored wraps the comma text in ">" and "<", so Stored("\"the x\"") gives ">\"the x\"<". The
    // tests compare that with what ReadStoredDescription returns.
    return ">" + CommaText + "<";
}

// Each test gets an empty pics/ folder and a description store inside the scratch folder. It also
// gets freshly reset file-op states and scripted dialogs in which any request not queued by the
// test fails it.
class AutoRenameTest : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        uitest::Start();
        // The chooser is installed as the global dlgOpenDirectory. TearDown frees it and clears
        // the global, so the global never points at a freed form.
        chooser_ = new TdlgOpenDirectory(nullptr);
        dlgOpenDirectory = chooser_;
        TFileOpsWindow& w = FileOpsWindow();
        // Names ending in .txt count as supported whatever their case, besides every image format.
        // This lets text files such as note.txt sit among the pictures the renamer looks at.
        w.FormatSupported = [](const std::string& Name, bool, Integer) {
            return CheckImageFormatSupported(Name, false) || LowerCase(ExtractFileExt(Name)) == ".txt";
        };
        // IsImageFile has no .txt exception, unlike FormatSupported.
        w.IsImageFile = [](const std::string& Name) { return CheckImageFormatSupported(Name, false); };
        // A forced relist adds 1 and an "only if changed" relist adds 100. So relisted_ == 1 after
        // a run means exactly one forced relist and no conditional one.
        w.UpdateGridDirectory = [this](bool OnlyIfChanged) { relisted_ += OnlyIfChanged ? 100 : 1; };
        // A dialog the test did not queue fails the test and throws EAbort rather than returning
        // an invented answer.
        dialogs_.OnUnexpected = [](const TDialogRequest& r) {
            ADD_FAILURE() << "unexpected dialog: " << r.Text << " " << r.DialogClass;
            throw EAbort("unexpected");
        };
        SetDescriptionStoreFile(dir_ + "descrip.dat");
        // FileOpStates outlive a run (one test sets OverwriteAll itself), so they are reset here
        // and again in TearDown.
        ResetFileOpStates();
        std::filesystem::create_directories(dir_ + "pics");
    }
    void TearDown() override {
        // Undoes SetUp. The store is unset before the scratch folder goes. Assigning a default
        // TFileOpsWindow drops the callbacks, one of which captures this.
        SetDescriptionStoreFile("");
        chooser_->Free();
        dlgOpenDirectory = nullptr;
        FileOpsWindow() = TFileOpsWindow{};
        ResetFileOpStates();
        ScratchFolderTest::TearDown();
    }

    // A picture in the format of Format's extension, stored as Name below pics/.
    std::string Picture(const std::string& Name, const std::string& Format) {
        // The pattern is written under a name whose extension picks the format, then renamed, so
        // content and name can disagree. For example, Picture("x.bmp", ".png") leaves PNG data
        // named x.bmp.
        const std::string made = dir_ + "made" + Format;
        imagetest::WritePattern(made, 4, 3);
        const std::string path = dir_ + "pics/" + Name;
        // Makes nested names such as "sub/deeper/b.jpg" or ".hidden/c.jpg" possible.
        std::filesystem::create_directories(ExtractFilePath(path));
        std::filesystem::rename(made, path);
        return path;
    }
    std::string Text(const std::string& Name, const std::string& Content) {
        const std::string path = dir_ + "pics/" + Name;
        std::filesystem::create_directories(ExtractFilePath(path));
        std::ofstream(path) << Content;
        return path;
    }
    // Every file below pics/ (relative name) with its size.
    std::map<std::string, uintmax_t> Listing() {
        // Keys drop dir_ plus "pics/" (5 characters), so dir_ + "pics/sub/b.jpg" becomes
        // "sub/b.jpg". Only regular files are listed, so folders never appear. The sizes show
        // which content ended under which name.
        std::map<std::string, uintmax_t> files;
        for (auto& e : std::filesystem::recursive_directory_iterator(dir_ + "pics"))
            if (e.is_regular_file())
                files[e.path().string().substr(dir_.size() + 5)] = std::filesystem::file_size(e.path());
        return files;
    }

    // Shows the renamer, chooses In and Out, the folder and the boxes, presses OK, and answers the
    // messages that follow in turn; the modal result.
    TModalResult Run(const std::string& In, const std::string& Out, bool SubFolders, bool RenameOnCollision,
                     std::vector<Integer> Answers, const std::string& Folder = "") {
        // The controls are set inside the AnswerForm callback, which runs once ShowModal asks for
        // the form. Combo items are chosen by their text, a Folder of "-" leaves the directory box
        // blank, and OK is clicked from there.
        auto* d = new TdlgAutoRename_LM(nullptr);
        const std::string folder = Folder.empty() ? dir_ + "pics" : Folder;
        dialogs_.AnswerForm(mrCancel, [&](TCustomForm*) {
            d->cmbinext->SetItemIndex(d->cmbinext->GetItems()->IndexOf(In));
            d->cmboutext->SetItemIndex(d->cmboutext->GetItems()->IndexOf(Out));
            d->edtdirectory->SetText(folder == "-" ? "" : folder);
            d->Chksubdirectories->SetChecked(SubFolders);
            d->ChkRenameOnCollision->SetChecked(RenameOnCollision);
            d->ok->Click();
        });
        // Queued after the form answer, these answer the following messages in the order they are
        // asked.
        for (Integer a : Answers) dialogs_.Answer(a);
        const TModalResult result = d->ShowModal();
        d->Free();
        // A leftover answer means a message the test counted on was never asked.
        EXPECT_EQ(dialogs_.Pending(), 0u);
        return result;
    }
    // The texts of the messages asked (forms by class).
    std::vector<std::string> Asked() const {
        std::vector<std::string> texts;
        // Forms are recorded by class name and messages by text, in the order they were asked.
        for (const TDialogRequest& r : dialogs_.Requests()) texts.push_back(r.Kind == dkForm ? r.DialogClass : r.Text);
        return texts;
    }

    TScriptedDialogs dialogs_;
    TdlgOpenDirectory* chooser_ = nullptr;
    int relisted_ = 0;
};

}  // namespace

// Both settings of FalseExtensionsOn change only the first choices. The item count, the 17th
// output item and the checked collision box stay the same.
TEST_F(AutoRenameTest, TheFirstChoicesFollowTheFalseExtensionOption) {
    for (bool on : {false, true}) {
        auto* d = new TdlgAutoRename_LM(nullptr);
        d->FalseExtensionsOn = on;
        dialogs_.AnswerForm(mrCancel, [d, on](TCustomForm*) {
            EXPECT_EQ(d->cmbinext->GetText(), on ? "All Images" : ".jpg/.jpeg");
            EXPECT_EQ(d->cmboutext->GetText(), on ? ".jpg" : "Original Extension");
        });
        EXPECT_EQ(d->ShowModal(), mrCancel);
        EXPECT_EQ(d->cmbinext->GetItems()->GetCount(), 17);
        EXPECT_EQ(d->cmboutext->GetItems()->Get(16), ".xxx");
        EXPECT_TRUE(d->ChkRenameOnCollision->GetChecked());
        d->Free();
    }
}

// x.png is free, so x.bmp becomes x.png. y.png and w.png are taken, so y and w take the number 2.
// z.bmp already holds BMP data and stays.
TEST_F(AutoRenameTest, PngDataInABmpGetsItsRealExtensionAndANumberWhenTheNameIsTaken) {
    const std::string x = Picture("x.bmp", ".png");
    const std::string y = Picture("y.bmp", ".png");
    Picture("y.png", ".png");
    Picture("z.bmp", ".bmp");  // already named for its content: left alone
    const std::string w = Picture("w.bmp", ".png");
    Picture("w.png", ".png");
    Text("note.txt", "not an image");
    assigninidescription(x, "\"the x\"");
    assigninidescription(y, "\"the y\"");

    // The first collision is told, with All the second is not.
    EXPECT_EQ(Run(".bmp", "Original Extension", false, true, {mrAll, mrOk}), mrOk);
    const auto files = Listing();
    EXPECT_EQ(files.count("x.png") + files.count("y2.png") + files.count("w2.png") + files.count("z.bmp"), 4u);
    EXPECT_EQ(files.count("x.bmp") + files.count("y.bmp") + files.count("w.bmp"), 0u);
    // That is x.png, y.png, y2.png, w.png, w2.png, z.bmp and note.txt: seven files, so nothing was
    // copied or lost.
    EXPECT_EQ(files.size(), 7u);
    EXPECT_EQ(Asked(),
              (std::vector<std::string>{"TdlgAutoRename_LM",
                                        "A file of the name, " + dir_ + "pics/w.png" +
                                            " already exists, so the file was renamed to " + dir_ + "pics/w2.png",
                                        "File renaming is complete"}));
    EXPECT_FALSE(RenamerCollisionMessages());
    EXPECT_EQ(ReadStoredDescription(dir_ + "pics/x.png"), Stored("\"the x\""));
    EXPECT_EQ(ReadStoredDescription(dir_ + "pics/y2.png"), Stored("\"the y\""));
    // The description leaves the old name rather than being duplicated.
    EXPECT_EQ(ReadStoredDescription(x), "");
    EXPECT_EQ(relisted_, 1);
}

// d.png and note.txt are not .jpg and stay as they are. The .hidden folder is skipped even with
// sub-folders on.
TEST_F(AutoRenameTest, ARoundTripToAFalseExtensionAndBackRestoresNamesAndDescriptions) {
    const std::string a = Picture("a.jpg", ".jpg");
    const std::string b = Picture("sub/deeper/b.jpg", ".jpg");
    Picture(".hidden/c.jpg", ".jpg");  // a dot-folder is not entered
    Picture("d.png", ".png");
    Text("note.txt", "text");
    assigninidescription(a, "\"sunset\"");
    assigninidescription(b, "\"line one\",\"line two\"");
    const auto before = Listing();

    EXPECT_EQ(Run(".jpg/.jpeg", ".lmr", true, true, {mrOk}), mrOk);
    auto files = Listing();
    EXPECT_EQ(files.count("a.lmr") + files.count("sub/deeper/b.lmr") + files.count(".hidden/c.jpg"), 3u);
    EXPECT_EQ(ReadStoredDescription(dir_ + "pics/sub/deeper/b.lmr"), Stored("\"line one\",\"line two\""));
    EXPECT_EQ(Asked().back(), "File renaming is complete");

    // Cleared so that Asked reflects the second run only.
    dialogs_.Clear();
    EXPECT_EQ(Run(".lmr", "Original Extension", true, true, {mrOk}), mrOk);
    // The listing equal in names and sizes shows every .lmr file went back to its own name.
    EXPECT_EQ(Listing(), before);
    EXPECT_EQ(ReadStoredDescription(a), Stored("\"sunset\""));
    EXPECT_EQ(ReadStoredDescription(b), Stored("\"line one\",\"line two\""));
    // One forced relist per run, two runs.
    EXPECT_EQ(relisted_, 2);
}

TEST_F(AutoRenameTest, WithoutNumberingTheOverwriteProtocolDecidesAndAnOldAllIsForgotten) {
    const std::string x = Picture("x.jpg", ".jpg");
    const std::string xpng = Text("x.png", "the old x.png");
    const std::string y = Picture("y.jpg", ".jpg");
    Text("y.png", "the old y.png");
    const std::string same = Picture("own/same.png", ".png");
    assigninidescription(x, "\"x\"");
    const auto before = Listing();

    // Skip, then cancel: nothing changes, y is not asked about after the cancel.
    EXPECT_EQ(Run(".jpg/.jpeg", ".png", false, false, {mrNo, mrCancel, mrOk}), mrOk);
    EXPECT_EQ(Listing(), before);
    EXPECT_EQ(ReadStoredDescription(x), Stored("\"x\""));
    EXPECT_EQ(Asked(), (std::vector<std::string>{"TdlgAutoRename_LM", "TdlgOverwrite", "TdlgOverwrite",
                                                 "File renaming is complete"}));

    // An "overwrite all" left from before does not answer for a new run (with sub-folders too):
    // the first clash is asked, Yes replaces the old file, the description follows.
    FileOpStates().OverwriteAll = true;
    dialogs_.Clear();
    // Sub-folders are on, but own/same.png is not .jpg and is not touched. Yes replaces x.png and
    // No keeps y.jpg.
    EXPECT_EQ(Run(".jpg/.jpeg", ".png", true, false, {mrYes, mrNo, mrOk}), mrOk);
    EXPECT_EQ(Asked(), (std::vector<std::string>{"TdlgAutoRename_LM", "TdlgOverwrite", "TdlgOverwrite",
                                                 "File renaming is complete"}));
    EXPECT_FALSE(FileExists(x));
    // x.png now has the size the x.jpg picture had, so the picture's content replaced the old
    // text.
    EXPECT_EQ(std::filesystem::file_size(xpng), before.at("x.jpg"));
    EXPECT_EQ(ReadStoredDescription(xpng), Stored("\"x\""));
    EXPECT_TRUE(FileExists(y));

    // A file whose new name is its own is left alone, asking nothing.
    dialogs_.Clear();
    // With Original Extension, same.png's new name is its own name.
    EXPECT_EQ(Run(".png", "Original Extension", false, false, {mrOk}, dir_ + "pics/own"), mrOk);
    EXPECT_TRUE(FileExists(same));
    EXPECT_EQ(Asked(), (std::vector<std::string>{"TdlgAutoRename_LM", "File renaming is complete"}));
}

// The four refusals return the mrCancel queued for the form itself, so OK did not close it; the
// single mrOk answers the refusal message. The last two cases close with mrOk after the error
// message. bad.jpg holds text, so its renaming fails, and its file and description must survive
// every case.
TEST_F(AutoRenameTest, RefusalsKeepTheFormOpenAndFailuresKeepTheFile) {
    const std::string bad = Text("bad.jpg", "no picture in here");
    assigninidescription(bad, "\"kept\"");
    std::filesystem::create_directories(dir_ + "empty");
    struct Case {
        const char* In;
        const char* Out;
        bool Sub;
        std::string Folder;
        std::string Message;
        TModalResult Result;
    } cases[] = {
        {".gif", ".gif", false, "", "You are attempting to rename files to their current extension", mrCancel},
        {"All Images", "Original Extension", false, "", "You are attempting to rename files to their current extension",
         mrCancel},
        {".jpg/.jpeg", ".png", false, "-", "You have not selected a directory.", mrCancel},
        {".jpg/.jpeg", ".png", false, dir_ + "empty", "There are no files in the directory, " + dir_ + "empty/",
         mrCancel},
        {".jpg/.jpeg", "Original Extension", false, "", "An error was encountered renaming these files", mrOk},
        {".jpg/.jpeg", "Original Extension", true, "", "An error was encountered renaming these files", mrOk},
    };
    // Every case checks the last message and that bad.jpg and its description are untouched.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        dialogs_.Clear();
        EXPECT_EQ(Run(c.In, c.Out, c.Sub, true, {mrOk}, c.Folder), c.Result);
        EXPECT_EQ(Asked().back(), c.Message);
        EXPECT_TRUE(FileExists(bad));
        EXPECT_EQ(ReadStoredDescription(bad), Stored("\"kept\""));
    }
}

// x2.png to x20000.png (19,999 files) are all taken, so createnewfilename returns "" instead of a
// taken name. Once x20000.png is removed, that name is returned, which shows the numbering reaches
// 20000.
TEST_F(AutoRenameTest, PastTheLastNumberTheNameIsRefusedNotReplaced) {
    auto* d = new TdlgAutoRename_LM(nullptr);
    const std::string x = Text("x.png", "x");
    for (int n = 2; n <= 20000; ++n) std::ofstream(dir_ + "pics/x" + std::to_string(n) + ".png");
    EXPECT_EQ(d->createnewfilename(x, false), "");
    std::filesystem::remove(dir_ + "pics/x20000.png");
    EXPECT_EQ(d->createnewfilename(x, false), dir_ + "pics/x20000.png");
    d->Free();
}
