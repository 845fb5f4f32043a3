// Text editing in the main window: the rules of the text view, the conversion question of a
// plain file, the toolbar following the caret, the caret in the file label, wrap keeping the
// changed state, the new text document, and saving text (the save offer, the overwrite protocol
// for a new name, "Save as" keeping the format of the old name, a failed save).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "app/file_error_rules.h"
#include "app/file_grid_presenter.h"
#include "app/tests/program_test.h"
#include "app/text_rules.h"
#include "catalogue/temp_db.h"
#include "components/toolbar_button.h"
#include "framework/actions.h"
#include "framework/comctrls.h"
#include "framework/dialog_service.h"
#include "framework/list_controls.h"
#include "framework/menus.h"
#include "framework/rich_edit.h"
#include "framework/std_controls.h"
#include "framework/testing/tool_run.h"
#include "framework/thread.h"

namespace {

TEST(TextRules, RichNamesAndTheCaretCaption) {
    for (const char* name : {"a.rtf", "B.RTF", "c.Doc", "/x/y.doc"}) EXPECT_TRUE(IsRichTextFile(name)) << name;
    for (const char* name : {"a.txt", "rtf", "a.rtf.txt", "a.docx", ""}) EXPECT_FALSE(IsRichTextFile(name)) << name;
    EXPECT_EQ(CursorPosCaption("  /f/a.txt", 2, 3), "/f/a.txt  Pos: Line: 2, Col: 3");
    EXPECT_EQ(CursorPosCaption("/f/a.txt  Pos: Line: 2, Col: 3", 1, 1), "/f/a.txt  Pos: Line: 1, Col: 1");
    EXPECT_EQ(FontNameBoxWidth(true, 45, 145), 45);
    EXPECT_EQ(FontNameBoxWidth(false, 45, 181), 181);
    EXPECT_EQ(RichTextName("/f/a.txt"), "/f/a.rtf");
}

TEST(TextRules, TheUnkeptContentQuestionNamesTheFileAndWhatGoes) {
    const std::string tail =
        ", which the text editor cannot keep.  Saving over the file would lose them.\n\nDo you want to save your "
        "changes under another name instead?";
    EXPECT_EQ(UnkeptContentQuestion("/f/a.rtf", {"tables"}), "The file, /f/a.rtf, holds tables" + tail);
    EXPECT_EQ(UnkeptContentQuestion("/f/a.rtf", {"tables", "fields"}),
              "The file, /f/a.rtf, holds tables and fields" + tail);
    EXPECT_EQ(UnkeptContentQuestion("/f/a.rtf", {"tables", "pictures", "fields"}),
              "The file, /f/a.rtf, holds tables, pictures and fields" + tail);
}

class TextEditingTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        folder_ = dir_ + "Texts/";
        ASSERT_TRUE(ForceDirectories(folder_));
        std::ofstream(folder_ + "plain.txt", std::ios::binary) << kPlain;
        std::ofstream(folder_ + "doc.rtf", std::ios::binary)
            << "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs20 one {\\b bold}\\par\\qc two\\par}";
        RunOnce();
        Store(MainSettingsKey, {{"TextFormat", "*.txt;*.rtf;*.doc;#3#3#0#"}});
        StartListing(ExcludeTrailingPathDelimiter(folder_));
    }
    bool Show(const std::string& Name) { return frmMain->LoadFile(folder_ + Name, lhDirect); }
    TRichEdit* Text() { return frmMain->RTFPanel; }
    void Focus() {
        Text()->SetFocus();
        uitest::ProcessEvents();
    }
    static constexpr const char* kPlain = "caf\xE9 line one\r\nsecond line \x80\r\n";
    std::string folder_;
    TScriptedDialogs dialogs_;
};

TEST_F(TextEditingTest, CtrlBInAPlainFileAsksToConvert) {
    ASSERT_TRUE(Show("plain.txt"));
    Focus();
    Text()->SetSelStart(0);
    Text()->SetSelLength(4);
    // No: the button is toggled but the text stays plain and the file as it was.
    dialogs_.Answer(mrNo);
    uitest::PressKey(Text(), 'B', {ssCtrl});
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests()[0].Text,
              "The file, plain.txt, is a plain text file.  If you want to change the formating of this file, you will "
              "need to convert it to Rich Text Format.\n\nWould you like to do this now?");
    EXPECT_TRUE(frmMain->BoldButton->GetDown());
    EXPECT_TRUE(Text()->GetPlainText());
    EXPECT_FALSE(Text()->GetDocument().Paragraphs[0].Runs[0].Format.Style.Contains(fsBold));
    EXPECT_FALSE(frmMain->CurrentFile.FileHasChanged);
    EXPECT_EQ(frmMain->CurrentFile.Name, "plain.txt");

    // Yes: the shown file is ".rtf" in memory and the selection bold; nothing on disk changed.
    // (Selecting again shows the selection's state on the button.)
    Text()->SetSelStart(0);
    Text()->SetSelLength(4);
    EXPECT_FALSE(frmMain->BoldButton->GetDown());
    const bool statusBar = frmMain->Settings.ToolbarVisible[tsStatusBar];
    dialogs_.Answer(mrYes);
    uitest::PressKey(Text(), 'B', {ssCtrl});
    EXPECT_EQ(frmMain->Settings.ToolbarVisible[tsStatusBar], statusBar) << "Ctrl+B is the text view's";
    uitest::KeyUp(Text(), VK_CONTROL);
    EXPECT_EQ(frmMain->CurrentFile.FullName, folder_ + "plain.rtf");
    EXPECT_TRUE(frmMain->CurrentFile.NewlyCreatedFile);
    EXPECT_FALSE(Text()->GetPlainText());
    EXPECT_TRUE(Text()->GetDocument().Paragraphs[0].Runs[0].Format.Style.Contains(fsBold));
    EXPECT_EQ(Text()->GetDocument().Paragraphs[0].Runs[0].Text, "caf\xC3\xA9");
    EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
    EXPECT_FALSE(FileExists(folder_ + "plain.rtf"));
    EXPECT_EQ(ReadFile(folder_ + "plain.txt"), kPlain);
    EXPECT_EQ(dialogs_.Pending(), 0u);
}

TEST_F(TextEditingTest, TheToolbarAndTheLabelFollowTheCaret) {
    ASSERT_TRUE(Show("doc.rtf"));
    Focus();
    Text()->SetSelStart(4);
    EXPECT_FALSE(frmMain->BoldButton->GetDown());
    uitest::PressKey(Text(), VK_RIGHT);
    EXPECT_TRUE(frmMain->BoldButton->GetDown());
    EXPECT_TRUE(frmMain->LeftAlign->GetDown());
    EXPECT_EQ(frmMain->spnFontSize->GetValue(), 10);
    // The third character of line 2.
    Text()->SetSelStart(Text()->LineIndex(1) + 2);
    EXPECT_TRUE(frmMain->CenterAlign->GetDown());
    EXPECT_FALSE(frmMain->BoldButton->GetDown());
    const std::string label = frmMain->lblfile->GetCaption();
    EXPECT_NE(label.find(folder_ + "doc.rtf"), std::string::npos) << label;
    EXPECT_EQ(label.substr(label.size() - 22), "  Pos: Line: 2, Col: 3");
    Text()->SetSelStart(1);
    EXPECT_EQ(frmMain->lblfile->GetCaption().substr(frmMain->lblfile->GetCaption().size() - 22),
              "  Pos: Line: 1, Col: 2");

    // Formatting from the toolbar: italic, right alignment, bullets, size.
    Text()->SetSelStart(0);
    Text()->SetSelLength(3);
    frmMain->ItalicButton->SetDown(true);
    frmMain->ItalicButtonClick(frmMain->ItalicButton);
    frmMain->RightAlign->SetDown(true);
    frmMain->AlignButtonClick(frmMain->RightAlign);
    frmMain->BulletsButton->SetDown(true);
    frmMain->BulletsButtonClick(frmMain->BulletsButton);
    frmMain->spnFontSize->SetValue(14);
    // The colour swatch asks for a colour (cancel does nothing) and colours the selection.
    dialogs_.Answer(mrCancel);
    frmMain->cmbbgcolourClick(frmMain->cmbbgcolour);
    EXPECT_EQ(Text()->GetDocument().Paragraphs[0].Runs[0].Format.Color, clRichAuto);
    dialogs_.Answer(mrOk, "clRed");
    frmMain->cmbbgcolourClick(frmMain->cmbbgcolour);
    EXPECT_EQ(frmMain->cmbbgcolour->GetColor(), clRed);
    // The font list holds the screen's fonts; choosing one sets the selection's face.
    const Integer serif = frmMain->FontName->GetItems()->IndexOf("DejaVu Serif");
    ASSERT_GE(serif, 0);
    frmMain->FontName->SetItemIndex(serif);
    frmMain->FontNameChange(frmMain->FontName);
    const TRichDocument doc = Text()->GetDocument();
    EXPECT_EQ(doc.Paragraphs[0].Runs[0].Format.Color, TColor(clRed));
    EXPECT_EQ(doc.Paragraphs[0].Runs[0].Format.Name, "DejaVu Serif");
    EXPECT_EQ(doc.Paragraphs[0].Runs[0].Text, "one");
    EXPECT_EQ(doc.Paragraphs[0].Runs[0].Format.Style, TFontStyles{fsItalic});
    EXPECT_EQ(doc.Paragraphs[0].Runs[0].Format.HalfPoints, 28);
    EXPECT_EQ(doc.Paragraphs[0].Format, (TRichParaFormat{raRight, true}));
    EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
}

TEST_F(TextEditingTest, AnEditBoxOfTheToolbarKeepsTheKeysTypedIntoIt) {
    ASSERT_TRUE(Show("doc.rtf"));
    TSpinEdit* size = frmMain->spnFontSize;
    ASSERT_TRUE(size->CanFocus());
    size->SetFocus();
    uitest::ProcessEvents();
    // The window's keys would select every file (Ctrl+A), scroll the picture (the digits), hide
    // all but the viewer (A) and go to the first file (Home).
    uitest::PressKey(size, 'A', {ssCtrl});
    uitest::TypeText(size, "18");
    EXPECT_EQ(size->GetText(), "18");
    uitest::PressKey(size, VK_HOME);
    uitest::PressKey(size, VK_DELETE);
    uitest::PressKey(size, VK_END);
    uitest::TypeText(size, "2a");  // (a letter the box refuses)
    EXPECT_EQ(size->GetText(), "82");
    EXPECT_EQ(frmMain->GridControl->PrepareSelectedList(), 1);
    EXPECT_FALSE(frmMain->HideAll);
    EXPECT_EQ(frmMain->CurrentFile.Name, "doc.rtf");
}

TEST_F(TextEditingTest, WrapKeepsTheChangedStateAndTypingReachesTheView) {
    ASSERT_TRUE(Show("plain.txt"));
    Focus();
    frmMain->actWrapText->Execute();
    EXPECT_FALSE(frmMain->CurrentFile.FileHasChanged);
    Text()->SetSelStart(0);
    uitest::TypeText(Text(), "bx");
    EXPECT_EQ(Text()->GetText().substr(0, 6), "bxcaf\xC3");
    EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
    frmMain->actWrapText->Execute();
    EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
}

TEST_F(TextEditingTest, AnEditedAndUndoneWindows1252TextSavesByteForByte) {
    ASSERT_TRUE(Show("plain.txt"));
    Focus();
    Text()->SetSelStart(3);
    uitest::TypeText(Text(), "Q");
    Text()->Undo();
    EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
    dialogs_.Answer(mrYes);
    EXPECT_TRUE(frmMain->prompttosavecurrentfile());
    EXPECT_EQ(dialogs_.Requests().back().Text,
              "The text file, " + folder_ + "plain.txt, has changed.  Do you want to save your changes?");
    EXPECT_EQ(ReadFile(folder_ + "plain.txt"), kPlain);
    EXPECT_FALSE(frmMain->CurrentFile.FileHasChanged);
}

// Saved by Ctrl+S, the text's row in the file list shows the size the file now has.
TEST_F(TextEditingTest, TheSavedTextsRowShowsItsNewSize) {
    ASSERT_TRUE(Show("plain.txt"));
    TFileGridPresenter* grid = frmMain->FileGridPresenter;
    auto shownSize = [&] {
        return grid->GetNodeValue(frmMain->GridControl->GetFocusedNode(), frmMain->FileGridColumns.Size);
    };
    const std::string before = shownSize();
    Focus();
    Text()->SetSelStart(0);
    uitest::TypeText(Text(), "w");
    Text()->SetSelText(std::string(3000, 'w'));
    uitest::PressKey(Text(), 'S', {ssCtrl});
    EXPECT_FALSE(frmMain->CurrentFile.FileHasChanged);
    const auto size = std::filesystem::file_size(folder_ + "plain.txt");
    ASSERT_GT(size, 3000u);
    EXPECT_EQ(dmTempDB->memMode3FileSize->GetAsLargeInt(), Int64(size));
    EXPECT_NE(shownSize(), before);
    EXPECT_EQ(frmMain->CurrentFile.FullName, folder_ + "plain.txt");
}

TEST_F(TextEditingTest, ANewDocumentIsPlainTextInTheFolderShownAndItsSaveMeetsTheOverwriteProtocol) {
    std::ofstream(folder_ + "NewTextDocument.txt") << "older";
    // File > New.. > "Text Document": in the folder shown, not the process's working folder.
    auto* item = dynamic_cast<TMenuItem*>(frmMain->FindComponent("TextDocument1"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->GetVisible());
    EXPECT_TRUE(item->GetParent()->GetVisible());
    item->Click();
    EXPECT_EQ(frmMain->CurrentFile.FullName, folder_ + "NewTextDocument.txt");
    EXPECT_TRUE(Text()->GetPlainText()) << "plain, as its name ends in .txt";
    EXPECT_TRUE(frmMain->CurrentFile.NewlyCreatedFile);
    EXPECT_FALSE(frmMain->CurrentFile.FileHasChanged);
    EXPECT_FALSE(frmMain->actTextUndo->GetEnabled());
    Focus();
    uitest::TypeText(Text(), "hi");
    EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
    // The existing file is not overwritten silently: the overwrite dialog asks; cancelling keeps
    // the old file and the changed state.
    dialogs_.Answer(mrYes).AnswerForm(mrCancel);
    EXPECT_FALSE(frmMain->SaveCurrentText("", true));
    EXPECT_EQ(ReadFile(folder_ + "NewTextDocument.txt"), "older");
    EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
    // Bold asks to convert it: the text then becomes an ".rtf" of its own, saved as Rich Text.
    dialogs_.Answer(mrYes);
    uitest::PressKey(Text(), 'B', {ssCtrl});
    uitest::KeyUp(Text(), VK_CONTROL);
    EXPECT_EQ(frmMain->CurrentFile.FullName, folder_ + "NewTextDocument.rtf");
    EXPECT_TRUE(frmMain->SaveCurrentText("", false));
    EXPECT_TRUE(LooksLikeRtf(ReadFile(folder_ + "NewTextDocument.rtf")));
}

TEST_F(TextEditingTest, SaveAsOfRtfUnderATxtNameWritesRtf) {
    ASSERT_TRUE(Show("doc.rtf"));
    dialogs_.Answer(mrOk, folder_ + "copy.txt");
    EXPECT_TRUE(frmMain->DisplayTextSaveDialog());
    const std::string saved = ReadFile(folder_ + "copy.txt");
    ASSERT_TRUE(LooksLikeRtf(saved)) << saved;
    const TRichDocument doc = ReadRtf(saved);
    EXPECT_EQ(doc.PlainText("|"), "one bold|two");
    EXPECT_EQ(doc.Paragraphs[1].Format.Alignment, raCenter);
    EXPECT_EQ(frmMain->CurrentFile.FullName, folder_ + "copy.txt");
    EXPECT_GT(dmTempDB->FindKeyIDOfFile(folder_ + "copy.txt"), 0);
    EXPECT_GT(dmTempDB->FindKeyIDOfFile(folder_ + "doc.rtf"), 0);
}

// A rich text whose file holds a table (or other content the editor cannot keep) is not saved
// over that file without the user's word: the question names the file and what would go; Cancel
// writes nothing, Yes saves under another name, the file keeping its rows and cells as unrtf
// reads them; No writes over it. The copy, holding only what the text does, saves without asking.
TEST_F(TextEditingTest, ATextWhoseFileHoldsATableIsNotSavedOverWithoutAsking) {
    if (testtools::RunTool("command -v unrtf").Status != 0) GTEST_SKIP() << "unrtf is not installed";
    const std::string table = folder_ + "table.rtf", copy = folder_ + "edited.rtf";
    const std::string original =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs20 before\\par"
        "\\trowd\\cellx2000\\cellx4000\\pard\\intbl one\\cell two\\cell\\row"
        "\\trowd\\cellx2000\\cellx4000\\pard\\intbl three\\cell four\\cell\\row\\pard after\\par}";
    std::ofstream(table, std::ios::binary) << original;
    auto html = [](const std::string& File) {
        return testtools::RunTool("unrtf --nopict --html '" + File + "' 2>/dev/null").Output;
    };
    const std::string rows[] = {"<tr><td>one</td>\n<td>two</td>\n</tr>", "<tr><td>three</td>\n<td>four</td>\n</tr>"};
    for (const std::string& row : rows) ASSERT_NE(html(table).find(row), std::string::npos) << html(table);
    frmMain->pukRefreshClick(frmMain->DirTree);
    Settle();
    auto edit = [this](const std::string& Name, const char* Typed) {
        ASSERT_TRUE(Show(Name));
        Focus();
        Text()->SetSelStart(0);
        uitest::TypeText(Text(), Typed);
        ASSERT_TRUE(frmMain->CurrentFile.FileHasChanged);
    };
    auto save = [] { uitest::PressKey(frmMain->RTFPanel, 'S', {ssCtrl}); };

    edit("table.rtf", "x");
    dialogs_.Answer(mrCancel);
    save();
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests()[0].Text, UnkeptContentQuestion(table, {"tables"}));
    EXPECT_EQ(ReadFile(table), original);
    EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);

    // Yes: the save dialog, offering rich text under a name that is free, and the text goes under
    // the name chosen there.
    dialogs_.Answer(mrYes).Answer(mrOk, copy);
    save();
    EXPECT_EQ(dialogs_.Requests().size(), 3u);
    EXPECT_EQ(dialogs_.Requests()[2].Value, ChangeFileExt(table, "") + "_2.rtf");
    EXPECT_EQ(dialogs_.Requests()[2].FilterIndex, 2);
    EXPECT_EQ(ReadFile(table), original);
    for (const std::string& row : rows) EXPECT_NE(html(table).find(row), std::string::npos) << html(table);
    EXPECT_EQ(frmMain->CurrentFile.FullName, copy);
    EXPECT_FALSE(frmMain->CurrentFile.FileHasChanged);
    EXPECT_EQ(ReadRtf(ReadFile(copy)).PlainText("|"), "xbefore|one\ttwo|three\tfour|after");
    Text()->SetSelStart(0);
    uitest::TypeText(Text(), "y");
    save();
    EXPECT_EQ(dialogs_.Requests().size(), 3u);
    EXPECT_EQ(ReadRtf(ReadFile(copy)).PlainText("|").substr(0, 8), "yxbefore");

    // No: written over, on the user's word; saved once, it asks no more.
    edit("table.rtf", "z");
    dialogs_.Answer(mrNo);
    save();
    EXPECT_EQ(dialogs_.Requests().size(), 4u);
    EXPECT_EQ(ReadRtf(ReadFile(table)).PlainText("|"), "zbefore|one\ttwo|three\tfour|after");
    EXPECT_FALSE(frmMain->CurrentFile.FileHasChanged);
    uitest::TypeText(Text(), "w");
    save();
    EXPECT_EQ(dialogs_.Requests().size(), 4u);
    EXPECT_EQ(dialogs_.Pending(), 0u);
}

// The other ways of saving over the file ask the same question, and Cancel there writes nothing:
// "Save As.." onto its own name (that question the only one asked of it: no overwrite question
// besides), and leaving the changed text for another file, answering Yes to saving it.
TEST_F(TextEditingTest, EveryWayOfSavingOverATableAsksFirst) {
    const std::string table = folder_ + "table.rtf";
    const std::string original =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs20 before\\par"
        "\\trowd\\cellx2000\\pard\\intbl one\\cell\\row\\pard after\\par}";
    std::ofstream(table, std::ios::binary) << original;
    frmMain->pukRefreshClick(frmMain->DirTree);
    Settle();
    struct TWay {
        const char* Name;
        std::function<void()> Save;
    };
    const TWay ways[] = {
        {"Save As.. onto its own name",
         [&] {
             dialogs_.Answer(mrOk, table).Answer(mrCancel);
             frmMain->mkSaveAs->Click();
             EXPECT_EQ(dialogs_.Requests().size(), 2u);
         }},
        {"leaving it, Yes to saving",
         [&] {
             dialogs_.Answer(mrYes).Answer(mrCancel);
             Show("doc.rtf");
         }},
    };
    for (const TWay& way : ways) {
        SCOPED_TRACE(way.Name);
        dialogs_.Clear();
        ASSERT_TRUE(Show("table.rtf"));
        Focus();
        Text()->SetSelStart(0);
        uitest::TypeText(Text(), "x");
        ASSERT_TRUE(frmMain->CurrentFile.FileHasChanged);
        way.Save();
        ASSERT_FALSE(dialogs_.Requests().empty());
        EXPECT_EQ(dialogs_.Requests().back().Text, UnkeptContentQuestion(table, {"tables"}));
        EXPECT_EQ(dialogs_.Pending(), 0u);
        EXPECT_EQ(ReadFile(table), original);
        // What is left of the changed text is not saved when the test leaves it.
        if (frmMain->CurrentFile.FileHasChanged) {
            dialogs_.Answer(mrNo);
            ASSERT_TRUE(Show("doc.rtf"));
        }
    }
}

// A ".doc" of a word processor's own format shows as text and is not saved over in silence
// either; a file with nothing unkept (doc.rtf) saves without the question.
TEST_F(TextEditingTest, AWordProcessorFileIsNotSavedOverInSilence) {
    const std::string word = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(8, '\0') + "Hello";
    std::ofstream(folder_ + "letter.doc", std::ios::binary) << word;
    frmMain->pukRefreshClick(frmMain->DirTree);
    Settle();
    ASSERT_TRUE(Show("letter.doc"));
    Focus();
    uitest::TypeText(Text(), "x");
    dialogs_.Answer(mrCancel);
    uitest::PressKey(Text(), 'S', {ssCtrl});
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests()[0].Text,
              UnkeptContentQuestion(folder_ + "letter.doc", {"content in another format"}));
    EXPECT_EQ(ReadFile(folder_ + "letter.doc"), word);

    dialogs_.Answer(mrNo);  // leaving the changed text: not saved
    ASSERT_TRUE(Show("doc.rtf"));
    EXPECT_EQ(ReadFile(folder_ + "letter.doc"), word);
    Focus();
    uitest::TypeText(Text(), "x");
    uitest::PressKey(Text(), 'S', {ssCtrl});
    EXPECT_EQ(dialogs_.Requests().size(), 2u);
    EXPECT_EQ(ReadRtf(ReadFile(folder_ + "doc.rtf")).PlainText("|"), "xone bold|two");
}

TEST_F(TextEditingTest, AFailedSaveKeepsTheOldFileAndTheChangedState) {
    ASSERT_TRUE(Show("plain.txt"));
    Focus();
    uitest::TypeText(Text(), "x");
    // The file's folder went away meanwhile: the new file cannot be made.
    const std::string moved = dir_ + "Moved/";
    std::filesystem::rename(folder_, moved);
    dialogs_.Answer(mrYes).Answer(mrOk);
    EXPECT_FALSE(frmMain->prompttosavecurrentfile());
    ASSERT_EQ(dialogs_.Requests().size(), 2u);
    EXPECT_NE(dialogs_.Requests()[1].Text.find(folder_ + "plain.txt"), std::string::npos) << dialogs_.Requests()[1].Text;
    EXPECT_EQ(ReadFile(moved + "plain.txt"), kPlain);
    EXPECT_TRUE(frmMain->CurrentFile.FileHasChanged);
}

}  // namespace

// A large text is read and made ready on a worker while the window goes on answering: a call
// queued before the load runs before the text is shown, and the key there that moves to another
// file (the row above) abandons the load, as it does an image's, that file shown instead.
TEST_F(TextEditingTest, TheWindowAnswersWhileALargeTextLoadsAndAMoveAbandonsIt) {
    const std::string folder = folder_ + "Large/";
    ASSERT_TRUE(ForceDirectories(folder));
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs20 ";
    for (int i = 0; rtf.size() < 3000000; ++i) rtf += "word " + std::to_string(i) + (i % 9 ? " \\b b\\b0 " : "\\par\n");
    std::ofstream(folder + "a-large.rtf", std::ios::binary) << rtf + "}";
    std::ofstream(folder + "b-next.txt", std::ios::binary) << kPlain;
    frmMain->DirTree->SetPath(ExcludeTrailingPathDelimiter(folder));
    frmMain->DirTreeClick(frmMain->DirTree);
    Turn();
    Settle();
    frmMain->Settings.CanCancelLoading = true;
    frmMain->FileGrid->SetFocus();
    bool loading = false;
    Integer shown = -1;
    const Integer large = Integer(rtf.size()) / 2;
    std::thread([&] {
        TThread::Queue(nullptr, [&] {
            loading = frmMain->State.FileLoading;
            shown = Text()->GetTextLength();
            uitest::PressKey(frmMain->FileGrid, VK_UP);
        });
    }).join();
    frmMain->LoadFile(folder + "a-large.rtf", lhDirect);
    EXPECT_TRUE(loading) << "the window answered only once the text was loaded";
    EXPECT_LT(shown, large) << "the window answered only once the text was shown";
    ASSERT_TRUE(uitest::WaitUntil([&] { return Turn() && !frmMain->State.FileLoading; }));
    EXPECT_EQ(frmMain->CurrentFile.FullName, folder + "b-next.txt");
    EXPECT_EQ(Text()->GetText().substr(0, 4), "caf\xC3");
}
