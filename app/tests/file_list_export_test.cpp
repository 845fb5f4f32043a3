// The file list export on a started program: the fields and their order, a .csv read back by
// Python's csv module as the grid's texts, the plain .txt join, an HTML table checked by tidy,
// the selection alone, and the warnings.

#include <gtest/gtest.h>

#include "app/tests/export_oracles.h"
#include "app/tests/program_test.h"
#include "dialogs/file_list_export.h"
#include "framework/edit_controls.h"
#include "framework/list_controls.h"
#include "framework/menus.h"
#include "framework/std_controls.h"
#include "framework/testing/tool_run.h"

namespace {

using testtools::RunTool;

// KindOfName looks only at the extension of the last path component and ignores its letter case.
// ".Htm" and ".HTML" both give lkHtml and ".csv" gives lkCsv. In "/p.htm/list" the ".htm" belongs
// to the folder, so the file has no extension and the list is plain.
TEST(FileListRules, TheNameChoosesHowTheListIsWritten) {
    using D = TdlgFileList;
    EXPECT_EQ(D::KindOfName("/p/list.Htm"), D::lkHtml);
    EXPECT_EQ(D::KindOfName("/p/list.HTML"), D::lkHtml);
    EXPECT_EQ(D::KindOfName("/p/list.csv"), D::lkCsv);
    EXPECT_EQ(D::KindOfName("/p/list.txt"), D::lkPlain);
    EXPECT_EQ(D::KindOfName("/p.htm/list"), D::lkPlain);
}

// Drives the file list command through its menu item on a started program, with each dialog
// answered by a callback queued in dialogs_ before the click.
class FileListTest : public ProgramFolderTest {
protected:
    // Runs the command with the dialog set by Setup and OK pressed; Then answers what follows.
    void Run(std::function<void(TdlgFileList*)> Setup, std::function<void()> Then = nullptr) {
        // The answer is queued before the menu click because the dialog is shown during Click. The
        // callback keeps the form in dialog_, applies Setup and then presses OK itself.
        dialogs_.AnswerForm(mrOk, [this, Setup](TCustomForm* Form) {
            dialog_ = dynamic_cast<TdlgFileList*>(Form);
            ASSERT_NE(dialog_, nullptr);
            if (Setup) Setup(dialog_);
            dialog_->btnOKClick(dialog_->btnOK);
        });
        // Then runs before the click too, so whatever it queues is ready for the messages or forms
        // the command shows after the dialog.
        if (Then) Then();
        auto* item = dynamic_cast<TMenuItem*>(frmMain->FindComponent("mkFileList"));
        ASSERT_NE(item, nullptr);
        item->Click();
        // Every queued answer must have been used; an answer left over means the command showed
        // fewer dialogs than the test expected.
        EXPECT_EQ(dialogs_.Pending(), 0u);
    }
    void SaveTo(TdlgFileList* D, const std::string& Name) {
        D->rdbSaveList->SetChecked(true);
        D->edtlist->SetText(dir_ + Name);
    }
    // Index i of lbxFields is taken to be Fields()[i], which the field test below checks for the
    // first caption. Each box is checked exactly when its field's Name is in Names, so an empty
    // Names unchecks them all.
    static void OnlyFields(TdlgFileList* D, const std::vector<std::string>& Names) {
        for (Integer i = 0; i < Integer(D->Fields().size()); ++i)
            D->lbxFields->SetChecked(i,
                                     std::find(Names.begin(), Names.end(), D->Fields()[size_t(i)].Name) != Names.end());
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        // Forms are recorded by their class name and messages by their text, so one vector shows
        // both in the order they were shown.
        for (const TDialogRequest& r : dialogs_.Requests()) texts.push_back(r.Kind == dkForm ? r.DialogClass : r.Text);
        return texts;
    }

    TdlgFileList* dialog_ = nullptr;
};

TEST_F(FileListTest, FieldsAreTheGridsColumnsAndMoveRoundTheEnds) {
    StartIn({"a.txt"});
    dialogs_.AnswerForm(mrCancel, [](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgFileList*>(Form);
        ASSERT_NE(d, nullptr);
        std::vector<std::string> names;
        for (const TGridColumnInfo& f : d->Fields()) names.push_back(f.Name);
        EXPECT_EQ(names,
                  (std::vector<std::string>{"FileGridFilename", "FileGridPath", "FileGridSize", "FileGridLMType",
                                            "FileGridFileType", "FileGridDate", "FileGridAttributes",
                                            "FileGridDescription", "FileGridStorageMethod", "FileGridDimensions"}));
        EXPECT_EQ(d->lbxFields->GetItems()->Get(0), d->Fields()[0].Caption);
        // The second field is unchecked so the test can see its check travel with it. With the
        // first item selected, the click handler leaves the up button disabled.
        d->lbxFields->SetChecked(1, false);
        d->lbxFields->SetItemIndex(0);
        d->lbxFieldsClick(nullptr);
        EXPECT_FALSE(d->bkmkup->GetEnabled());
        d->bkmkupClick(d->bkmkup);  // the first goes last
        EXPECT_EQ(d->Fields().back().Name, "FileGridFilename");
        EXPECT_EQ(d->Fields().front().Name, "FileGridPath");
        EXPECT_FALSE(d->lbxFields->GetChecked(0));  // its check moved with it
        // Index 9 is the last of the ten fields, so the selection followed the moved item.
        EXPECT_EQ(d->lbxFields->GetItemIndex(), 9);
        // The same handler is called with bkmkdown as sender and moves the other way, so the last
        // item wraps round to index 0.
        d->bkmkupClick(d->bkmkdown);  // and back to the front
        EXPECT_EQ(d->Fields().front().Name, "FileGridFilename");
        EXPECT_EQ(d->lbxFields->GetItemIndex(), 0);
    });
    // The menu is clicked directly rather than through Run, since Run would press OK; the cancel
    // answer leaves no file written.
    dynamic_cast<TMenuItem*>(frmMain->FindComponent("mkFileList"))->Click();
}

TEST_F(FileListTest, ACsvListReadsBackAsTheGridsTexts) {
    // The names hold a comma, double quotes and a UTF-8 é, each of which must come back through
    // the CSV reader exactly as the grid shows it.
    StartIn({"plain.txt", "one, two.txt", "say \"hi\".txt", "caf\xC3\xA9.txt"});
    Run([this](TdlgFileList* d) { SaveTo(d, "list.csv"); });
    const std::string file = dir_ + "list.csv";
    ASSERT_TRUE(FileExists(file));
    EXPECT_NE(ReadFile(file).find("\r\n"), std::string::npos);
    // Each row as the grid shows it, the header row first.
    const auto r = RunTool(
        "/usr/bin/python3 -c 'import csv,sys\n"
        "rows=list(csv.reader(open(sys.argv[1],newline=\"\",encoding=\"utf-8\")))\n"
        "print(len(rows), set(len(r) for r in rows))\n"
        "for r in rows: print(r[0] + \"|\" + r[1] + \"|\" + r[7])' '" +
        file + "'");
    ASSERT_EQ(r.Status, 0);
    // Five rows of ten columns each: the header plus the four files. Columns 0, 1 and 7 are
    // Filename, Path and Description, and the empty description prints nothing after the last bar.
    std::string expected = "5 {10}\nFilename|Path|Description\n";
    // The expected order is the grid's listing order, not the order StartIn was given.
    for (const char* name : {"say \"hi\".txt", "plain.txt", "one, two.txt", "caf\xC3\xA9.txt"})
        expected += std::string(name) + "|" + folder_ + "|\n";
    EXPECT_EQ(r.Output, expected);
}

TEST_F(FileListTest, TextJoinsPlainlyAndHtmlIsATableOfEscapedValues) {
    StartIn({"one, two.txt", "a&b.txt"});
    Run([this](TdlgFileList* d) {
        SaveTo(d, "list.txt");
        OnlyFields(d, {"FileGridFilename", "FileGridDescription"});
    });
    // The plain text joins the chosen fields with commas and no quoting. The comma inside "one,
    // two.txt" stays bare, and the empty description leaves a trailing comma before CR LF.
    EXPECT_EQ(ReadFile(dir_ + "list.txt"), "Filename,Description\r\none, two.txt,\r\na&b.txt,\r\n");

    // Clears what the first run recorded before the HTML run.
    dialogs_.Clear();
    Run([this](TdlgFileList* d) {
        // The mixed-case ".Htm" still selects HTML. With the header row off, the first table row
        // is a file.
        SaveTo(d, "list.Htm");
        d->chkHeaderRow->SetChecked(false);
    });
    const std::string html = ReadFile(dir_ + "list.Htm");
    EXPECT_EQ(html.rfind("<!doctype html public", 0), 0u);
    EXPECT_NE(html.find("   <title>All files in " + folder_ + "</title>"), std::string::npos);
    // An empty cell is written as "<td> </td>" with a single space, and cells are separated by CR
    // LF.
    EXPECT_NE(html.find("<tr>\r\n<td>one, two.txt</td>\r\n<td> </td>\r\n"), std::string::npos);
    // The & in a name is escaped as &amp;, and tidy must then report no faults for the whole page.
    EXPECT_NE(html.find("<td>a&amp;b.txt</td>"), std::string::npos);
    EXPECT_EQ(exporttest::TidyFaults(dir_ + "list.Htm"), "");
}

TEST_F(FileListTest, TheSelectionAloneIsListed) {
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) names.push_back("f" + std::to_string(i) + ".txt");
    StartIn(names);
    Select({"f2.txt", "f5.txt", "f7.txt"});
    Run([this](TdlgFileList* d) {
        d->rdbselected->SetChecked(true);
        SaveTo(d, "sel");
        d->chkHeaderRow->SetChecked(false);
        // With one field and no header, each line is a bare file name. Only the three selected
        // names are expected, in the order f7, f5, f2, which is the reverse of the order Select
        // was given.
        OnlyFields(d, {"FileGridFilename"});
    });
    // No extension: ".txt" is added.
    EXPECT_EQ(ReadFile(dir_ + "sel.txt"), "f7.txt\r\nf5.txt\r\nf2.txt\r\n");
}

// Each OK press that fails its check shows a warning and leaves the dialog open: first with no
// field checked, then with a name of only spaces.
TEST_F(FileListTest, MissingFieldsOrNameAreWarnedAndTheDialogStays) {
    StartIn({"a.txt"});
    dialogs_.AnswerForm(mrCancel, [](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgFileList*>(Form);
        OnlyFields(d, {});
        d->btnOKClick(d->btnOK);
        OnlyFields(d, {"FileGridFilename"});
        d->rdbSaveList->SetChecked(true);
        // A name of two spaces is refused like an empty one.
        d->edtlist->SetText("  ");
        d->btnOKClick(d->btnOK);
        // mrNone shows that the second failed OK did not close the dialog; the cancel answer
        // closes it afterwards.
        EXPECT_EQ(d->GetModalResult(), mrNone);
    });
    // The two mrOk answers go to the two warnings, in the order they appear after the dialog's
    // form.
    dialogs_.Answer(mrOk).Answer(mrOk);
    dynamic_cast<TMenuItem*>(frmMain->FindComponent("mkFileList"))->Click();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"TdlgFileList", "You have not selected any fields to export!",
                                                 "You have not specified a file name!"}));
}

}  // namespace
