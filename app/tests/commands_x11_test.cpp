// Commands on a real X server, chosen with the keys and menus a user uses while the program runs
// on a virtual display, the buttons of their forms clicked with the mouse, their files checked on
// disk: printing a text and the file list to PDF (read back with pdffonts, pdftotext and
// pdfimages), the new files and the names offered for them landing in the folder the user
// browses, and the options: their background colour from the start, OK storing what they show. Message boxes are answered by the test's script, the print dialog is the real one. Skipped when those tools are missing (scripts/packages/viewer.txt, printing.txt
// and window-manager.txt install them).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/options_dialog.h"
#include "app/tests/program_x11.h"
#include "catalogue/img_functions.h"
#include "dialogs/attributes.h"
#include "dialogs/file_list_export.h"
#include "dialogs/gif_editor.h"
#include "dialogs/html_wizard.h"
#include "dialogs/print_dialog.h"
#include "dialogs/thumb_sheet.h"
#include "framework/dialog_service.h"
#include "framework/printers.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"
#include "imaging/img_view.h"

namespace {

const char* const kPrintChild = "LUMORA_PRINT_X11_CHILD";
const char* const kNewFilesChild = "LUMORA_NEW_FILES_X11_CHILD";
const char* const kOptionsChild = "LUMORA_OPTIONS_X11_CHILD";

using testtools::RunTool;
using x11check::XDoTool;

bool HavePdfTools() {
    for (const char* tool : {"pdffonts", "pdftotext", "pdfimages"})
        if (!x11check::HaveTool(tool)) return false;
    return true;
}

// The script's answers for every dialog but the common dialogs named, which are the real ones.
class TRealCommonDialogs : public TDialogService {
public:
    TRealCommonDialogs(TScriptedDialogs& Script, std::vector<std::string> Captions)
        : FScript(Script), FCaptions(std::move(Captions)) {}
    Integer MessageDlg(const TDialogRequest& Request) override { return FScript.MessageDlg(Request); }
    bool InputQuery(const TDialogRequest& Request, std::string& Value) override {
        return FScript.InputQuery(Request, Value);
    }
    TModalResult ShowModal(TCustomForm* Form, const TDialogRequest& Request) override {
        return FScript.ShowModal(Form, Request);
    }
    bool ExecuteDialog(const TDialogRequest& Request, TDialogAnswer& Answer,
                       const std::function<bool(TDialogAnswer& Answer)>& Run) override {
        for (const std::string& caption : FCaptions)
            if (Request.Caption == caption) return Run(Answer);
        return FScript.ExecuteDialog(Request, Answer, Run);
    }
    void Beep(UINT Type) override { FScript.Beep(Type); }

private:
    TScriptedDialogs& FScript;
    std::vector<std::string> FCaptions;
};

// Keys for the real window named by a pattern (xdotool's), typed once it shows.
struct TWindowKeys {
    std::string Window;
    std::string Keys;
    bool Done = false;
    bool Stopped = false;
};

void TypeWhenShown(const std::shared_ptr<TWindowKeys>& K) {
    if (K->Stopped || K->Done) return;
    const std::string found = RunTool("xdotool search --onlyvisible --name '" + K->Window + "' 2>/dev/null").Output;
    if (!found.empty()) {
        XDoTool(programx11::FocusWindow(found.substr(0, found.find('\n'))) + " key --delay 100 " + K->Keys);
        K->Done = true;
        return;
    }
    uitest::RunLater(50, [K] { TypeWhenShown(K); });
}

class CommandsX11 : public ProgramX11 {
protected:
    void TearDown() override {
        if (keys_) keys_->Stopped = true;
        ProgramX11::TearDown();
    }
    // Types Keys into the real window named by the pattern once it shows.
    void TypeWhenWindowShows(const std::string& Window, const std::string& Keys) {
        if (keys_) keys_->Stopped = true;
        keys_ = std::make_shared<TWindowKeys>(TWindowKeys{Window, Keys});
        TypeWhenShown(keys_);
    }
    bool Typed() const { return keys_ && keys_->Done; }
    // Clicks the button of the form being shown with the mouse, once the X server shows the form
    // under the pointer, and lets the form run until the click closed it.
    static void ClickToClose(TCustomForm* Form, TControl* Button) {
        x11check::Click(Button);
        EXPECT_TRUE(uitest::WaitUntil([&] { return Form->GetModalResult() != mrNone; }, 30000)) << Form->GetCaption();
    }

    std::shared_ptr<TWindowKeys> keys_;
};
class PrintX11 : public CommandsX11 {};
class NewFilesX11 : public CommandsX11 {};
class OptionsX11 : public CommandsX11 {};

}  // namespace

TEST(PrintOnX11, ATextAndTheFileListPrintAsTextToNewFiles) {
    if (!programx11::HaveTools() || !HavePdfTools()) GTEST_SKIP() << "xvfb-run, xdotool or poppler-utils is missing";
    x11check::RunChildOnDisplay("PrintX11", kPrintChild);
}

// Runs on the virtual display only: a text of 10 KB printed with Ctrl+P, then thumbnail sheets and
// the file list printed from the Thumbnails menu, the list through the print dialog, while the
// home folder holds a file of the sheets' name.
TEST_F(PrintX11, ChildOnTheDisplay) {
    if (!std::getenv(kPrintChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Texts/";
    const std::string print = dir_ + "print/";
    ASSERT_TRUE(ForceDirectories(folder));
    {
        std::ofstream notes(folder + "notes.txt");
        for (int i = 0; i < 200; ++i) notes << "Line " << i << " of the notes, plain words\n";
    }
    programx11::WritePicture(folder + "a.png", 40, 30);
    const std::string own = home_ + "Lumora Thumbnails, Page 1.pdf";
    std::ofstream(own) << "the user's own";
    env_.emplace_back("LUMORA_PRINT_DIR", print);
    TPrinter* previous = SetPrinter(new TPrinter());
    Printer()->SetPrinterIndex(Printer()->GetPrinters()->GetCount() - 1);
    RunOnce();
    Store(MainSettingsKey, {{"ImageFormat", "*.png;#3#3#0#"},
                            {"TextFormat", "*.txt;#3#3#0#"},
                            {"FileDisplayMode", "0"},
                            {"TipsOnStart", "False"},
                            {"GetStarted", "False"}});
    StartListing(folder);
    ASSERT_TRUE(frmMain->LoadFile(folder + "notes.txt", lhDirect));
    Settle();
    TRealCommonDialogs service(dialogs_, {"Print"});
    TDialogService* scripted = SetDialogService(&service);

    // Ctrl+P, OK in "Print Image"; the message says where the pages went.
    dialogs_.AnswerForm(mrCancel, [](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgPrinter*>(Form);
        ASSERT_NE(d, nullptr);
        ClickToClose(d, d->OKbtn);
    });
    dialogs_.Answer(mrOk);
    PressKeys("ctrl+p");
    ASSERT_TRUE(uitest::WaitUntil([&] { return dialogs_.Pending() == 0 && Application->ModalLevel() == 0; }, 30000));
    const std::string text = print + "notes.txt.pdf";
    EXPECT_EQ(dialogs_.Requests().back().Text, "The printout was saved as " + text);
    EXPECT_NE(RunTool("pdffonts '" + text + "'").Output.find("TrueType"), std::string::npos);
    const std::string words = RunTool("pdftotext '" + text + "' -").Output;
    EXPECT_NE(words.find("Line 0 of the notes, plain words"), std::string::npos) << words.substr(0, 200);
    EXPECT_NE(words.find("Line 199 of the notes, plain words"), std::string::npos);
    EXPECT_EQ(RunTool("pdfimages -list '" + text + "' | tail -n +3 | wc -l").Output, "0\n");

    // The thumbnail sheets print first (their job is "Lumora Thumbnails, Page 1"), then the file
    // list through the print dialog: its file is named after the list, and the home folder's file
    // of the sheets' name stays the user's.
    dialogs_.AnswerForm(mrCancel, [](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgThumbSheet*>(Form);
        ASSERT_NE(d, nullptr);
        ClickToClose(d, d->btnOK);
    });
    dialogs_.Answer(mrOk);
    ChooseFromMenuBar("Thumbnails", {"Print/Export Thumb Sheets.."});
    ASSERT_TRUE(uitest::WaitUntil([&] { return dialogs_.Pending() == 0 && Application->ModalLevel() == 0; }, 30000));
    EXPECT_TRUE(FileExists(print + "Lumora Thumbnails, Page 1.pdf"));
    dialogs_.AnswerForm(mrCancel, [this](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgFileList*>(Form);
        ASSERT_NE(d, nullptr);
        TypeWhenWindowShows("^Print$", "Return");
        ClickToClose(d, d->btnOK);
    });
    dialogs_.Answer(mrOk);
    ChooseFromMenuBar("Thumbnails", {"Print/Export File List.."});
    ASSERT_TRUE(uitest::WaitUntil([&] { return dialogs_.Pending() == 0 && Application->ModalLevel() == 0; }, 30000));
    EXPECT_TRUE(Typed());
    std::string name = "All files in " + folder;
    for (char& c : name)
        if (c == '/') c = '_';
    const std::string list = print + name + ".pdf";
    EXPECT_EQ(dialogs_.Requests().back().Text, "The printout was saved as " + list);
    EXPECT_EQ(ReadFile(own), "the user's own");
    EXPECT_NE(RunTool("pdftotext '" + list + "' -").Output.find("notes.txt"), std::string::npos);
    EXPECT_NE(RunTool("pdffonts '" + list + "'").Output.find("TrueType"), std::string::npos);
    SetDialogService(scripted);
    delete SetPrinter(previous);
}

TEST(NewFilesOnX11, NewFilesAndTheNamesOfferedAreInTheFolderShown) {
    if (!programx11::HaveTools()) GTEST_SKIP() << "xvfb-run or xdotool is missing";
    x11check::RunChildOnDisplay("NewFilesX11", kNewFilesChild);
}

// Runs on the virtual display only: the program works in the scratch folder and shows another,
// where a new text document and a new image are saved with Ctrl+S, thumbnail sheets and the file
// list are saved under the names the dialogs offer, and the HTML index and a GIF's frame are
// offered names there too.
TEST_F(NewFilesX11, ChildOnTheDisplay) {
    if (!std::getenv(kNewFilesChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Shown/";
    const std::string working = IncludeTrailingPathDelimiter(GetCurrentDir());
    ASSERT_TRUE(ForceDirectories(folder));
    ASSERT_NE(working, folder);
    programx11::WritePicture(folder + "a.png", 40, 30);
    RunOnce();
    // (The GIF writer is installed with the main window.)
    {
        TBitmap frame;
        frame.SetPixelFormat(pf24bit);
        frame.SetSize(8, 8);
        TImgFunctions img(nullptr);
        ASSERT_TRUE(img.SaveBitmapToFile(&frame, folder + "dot.gif", false, false, 0));
    }
    Store(MainSettingsKey, {{"ImageFormat", "*.png;*.gif;*.jpg;#3#3#0#"},
                            {"TextFormat", "*.txt;*.rtf;#3#3#0#"},
                            {"FileDisplayMode", "0"},
                            {"TipsOnStart", "False"},
                            {"GetStarted", "False"}});
    StartListing(folder);
    ASSERT_TRUE(frmMain->LoadFile(folder + "a.png", lhDirect));
    Settle();
    const std::vector<std::string> before = ListedNames();

    // File > New.. > "Text Document", a word typed and Ctrl+S: a plain text in the folder shown.
    ChooseFromMenuBar("File", {"New..", "Text Document"});
    ASSERT_EQ(frmMain->CurrentFile.FullName, folder + "NewTextDocument.txt");
    PressKeys("N o t e s ctrl+s");
    ASSERT_TRUE(uitest::WaitUntil([&] { return FileExists(folder + "NewTextDocument.txt"); }, 15000));
    EXPECT_EQ(Trim(ReadFile(folder + "NewTextDocument.txt")), "Notes");
    EXPECT_FALSE(FileExists(working + "NewTextDocument.txt"));

    // File > New.. > "Image File" (its attributes as they come) and Ctrl+S.
    dialogs_.AnswerForm(mrOk, nullptr);
    ChooseFromMenuBar("File", {"New..", "Image File"});
    ASSERT_EQ(dialogs_.Pending(), 0u);
    ASSERT_EQ(frmMain->CurrentFile.FullName, folder + "NewImage.jpg");
    PressKeys("ctrl+s");
    ASSERT_TRUE(uitest::WaitUntil([&] { return FileExists(folder + "NewImage.jpg"); }, 15000));
    EXPECT_FALSE(FileExists(working + "NewImage.jpg"));
    Settle();

    // Thumbnail sheets and the file list saved under the names their dialogs offer.
    std::string offered;
    dialogs_.AnswerForm(mrCancel, [&](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgThumbSheet*>(Form);
        ASSERT_NE(d, nullptr);
        offered = d->edtsavename->GetText();
        d->rdbSaveSheets->SetChecked(true);
        ClickToClose(d, d->btnOK);
    });
    dialogs_.Answer(mrOk);  // the heading's font fits; the sheet is written
    ChooseFromMenuBar("Thumbnails", {"Print/Export Thumb Sheets.."});
    ASSERT_TRUE(uitest::WaitUntil([&] { return Application->ModalLevel() == 0; }, 30000));
    EXPECT_EQ(offered, folder + "Thumbs.jpg");
    EXPECT_TRUE(FileExists(folder + "Thumbs.jpg"));
    dialogs_.Clear();
    dialogs_.AnswerForm(mrCancel, [&](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgFileList*>(Form);
        ASSERT_NE(d, nullptr);
        offered = d->edtlist->GetText();
        d->rdbSaveList->SetChecked(true);
        ClickToClose(d, d->btnOK);
    });
    ChooseFromMenuBar("Thumbnails", {"Print/Export File List.."});
    ASSERT_TRUE(uitest::WaitUntil([&] { return Application->ModalLevel() == 0; }, 30000));
    EXPECT_EQ(offered, folder + "FileList.csv");
    EXPECT_NE(ReadFile(folder + "FileList.csv").find("a.png"), std::string::npos);

    // The HTML index's main page, offered on the page of a local index.
    dialogs_.AnswerForm(mrCancel, [&](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgHTMLWizard*>(Form);
        ASSERT_NE(d, nullptr);
        d->TabSheet4Show(nullptr);
        offered = d->edtHTMLfile->GetText();
    });
    ChooseFromMenuBar("Thumbnails", {"HTML Creation Wizard.."});
    EXPECT_EQ(offered, folder + "Index.html");

    // A GIF's frame saved from the frame editor is offered "frame.jpg" there.
    ASSERT_TRUE(frmMain->LoadFile(folder + "dot.gif", lhDirect));
    Settle();
    ASSERT_EQ(frmMain->CurrentFile.FullName, folder + "dot.gif");
    dialogs_.Clear();
    dialogs_.AnswerForm(mrCancel, [&](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgGIFEditor*>(Form);
        ASSERT_NE(d, nullptr);
        d->btnSaveFrame->Click();
    });
    dialogs_.AnswerFiles(mrCancel, {});
    ChooseFromMenuBar("Image", {"Edit Animated GIF.."});
    ASSERT_EQ(dialogs_.Pending(), 0u);
    ASSERT_GE(dialogs_.Requests().size(), 2u);
    EXPECT_EQ(dialogs_.Requests().back().Value, folder + "frame.jpg");
    // The new pictures and texts are listed with the files shown.
    EXPECT_EQ(ListedNames().size(), before.size() + 3);
}

TEST(OptionsOnX11, TheBackgroundHoldsFromTheStartAndOKStoresWhatTheDialogShows) {
    if (!programx11::HaveTools()) GTEST_SKIP() << "xvfb-run or xdotool is missing";
    x11check::RunChildOnDisplay("OptionsX11", kOptionsChild);
}

// Runs on the virtual display only: a small picture shown on the stored background colour at the
// start, then File > Options.. and its OK clicked.
TEST_F(OptionsX11, ChildOnTheDisplay) {
    if (!std::getenv(kOptionsChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Shown/";
    ASSERT_TRUE(ForceDirectories(folder));
    programx11::WritePicture(folder + "a.png", 8, 8);
    RunOnce();
    // The database page's settings away from what its boxes would give, as an older version or
    // another program could have stored them.
    const std::vector<std::pair<std::string, std::string>> hidden = {{"Dont_Delete_DB_Inserted_Files", "False"},
                                                                     {"CheckCheckSumOnInsertion", "True"},
                                                                     {"CreateCheckSumOnInsertion", "True"},
                                                                     {"DisplaySourceDirsInQuickMove", "True"}};
    Store(MainSettingsKey, hidden);
    Store(MainSettingsKey, {{"ImageFormat", "*.png;#3#3#0#"},
                            {"ImageStretch", "False"},
                            {"ImageShrink", "False"},
                            {"BackgroundColour", "$0000FF"},
                            {"TipsOnStart", "False"},
                            {"GetStarted", "False"}});
    StartListing(folder);
    ASSERT_TRUE(frmMain->LoadFile(folder + "a.png", lhDirect));
    Settle();
    TImagoView* view = frmMain->imgimage;
    EXPECT_EQ(view->GetBackground(), TColor(0x0000FF));
    EXPECT_TRUE(uitest::WaitUntil(
        [&] {
            uitest::ProcessEvents();
            return uitest::Capture(view).Pixel(view->GetClientWidth() - 4, view->GetClientHeight() - 4) ==
                   TColor(0x0000FF);
        },
        15000));

    dialogs_.AnswerForm(mrCancel, [](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgOptions*>(Form);
        ASSERT_NE(d, nullptr);
        ClickToClose(d, d->btnOK);
    });
    ChooseFromMenuBar("File", {"Options.."});
    ASSERT_EQ(dialogs_.Pending(), 0u);
    for (const auto& [name, value] : hidden) EXPECT_EQ(Stored(MainSettingsKey, name), value) << name;
    EXPECT_EQ(view->GetBackground(), TColor(0x0000FF));
}
