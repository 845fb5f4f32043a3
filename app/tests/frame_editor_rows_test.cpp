// The main window's frame editor commands on a started program: the question before a very large
// AVI file (exactly at the limit none), the editor inside its bracket on the current file, the
// reload of the edited GIF after OK, and the message for a file the editor cannot load.

#include <gtest/gtest.h>

#include <unistd.h>

#include "app/tests/program_test.h"
#include "app/tool_rules.h"
#include "dialogs/gif_editor.h"
#include "framework/menus.h"
#include "framework/std_controls.h"
#include "imaging/controls/imago_mio.h"
#include "imaging/controls/imago_mview.h"
#include "imaging/img_view.h"

namespace {

TEST(FrameEditorRules, OnlyAnAVIAboveTheLimitAsks) {
    const struct {
        Int64 Size;
        bool Asks;
    } cases[] = {{-1, false}, {0, false}, {10240000, false}, {10240001, true}, {Int64(5) << 32, true}};
    for (const auto& c : cases) EXPECT_EQ(LargeAVIAsks(c.Size), c.Asks) << c.Size;
}

class FrameEditorRowsTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        RunOnce();
        Store(MainSettingsKey, {{"ImageFormat", "*.gif;#3#3#0#"},
                                {"TextFormat", "-#0#0#0#"},
                                {"SoundFormat", "-#0#0#0#"},
                                {"VideoFormat", "-#0#0#0#"},
                                {"OfficeFormat", "-#0#0#0#"},
                                {"CustomFormat", "-#0#0#0#"},
                                {"OtherFormat", "-#0#0#0#"}});
    }
    // A GIF of three 40 x 30 frames, each of one colour.
    void WriteGIF(const std::string& Path) {
        TForm* form = new TForm(nullptr);
        auto* view = new TImagoMView(form);
        view->SetParent(form);
        auto* io = new TImagoMIO(form);
        io->SetAttachedMView(view);
        for (TColor colour : {clRed, clLime, clBlue}) {
            TBitmap b;
            b.SetPixelFormat(pf24bit);
            b.SetWidth(40);
            b.SetHeight(30);
            b.GetCanvas()->GetBrush()->SetColor(colour);
            b.GetCanvas()->FillRect(TRect(0, 0, 40, 30));
            view->SetImage(view->AppendImage(), &b);
        }
        io->SaveToFile(Path);
        ASSERT_FALSE(io->GetAborting());
        form->Free();
    }
    TMenuItem* Item(const char* Name) { return dynamic_cast<TMenuItem*>(frmMain->FindComponent(Name)); }
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const TDialogRequest& r : dialogs_.Requests()) texts.push_back(r.Kind == dkForm ? r.DialogClass : r.Text);
        return texts;
    }
};

// Exactly 10,240,000 bytes asks nothing (the file then fails to load and says so); one byte more
// asks, No stops before the bracket, Yes goes on.
TEST_F(FrameEditorRowsTest, AVerylargeAVIAsksFirst) {
    const std::string avi = folder_ + "big.avi";
    Make(avi, "");
    ASSERT_EQ(truncate(avi.c_str(), 10240000), 0);
    StartInFolder();
    Select({"big.avi"});
    TMenuItem* view = Item("mkViewAVIFrames");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->GetVisible());
    dialogs_.Answer(mrOk);
    view->Click();
    EXPECT_EQ(Messages(), std::vector<std::string>{"An error was encounted displaying the file, " + avi + "!"});
    EXPECT_TRUE(frmMain->State.NoDialogOpen);

    ASSERT_EQ(truncate(avi.c_str(), 10240001), 0);
    const std::string question = "The AVI file, " + avi +
                                 ", is very large.  Loading the frames from this file may take a very long time and "
                                 "make your system unstable.  Are you sure you want to continue?";
    dialogs_.Clear();
    dialogs_.Answer(mrNo);
    view->Click();
    EXPECT_EQ(Messages(), std::vector<std::string>{question});
    EXPECT_EQ(dialogs_.Requests()[0].DlgType, mtConfirmation);

    dialogs_.Clear();
    dialogs_.Answer(mrYes).Answer(mrOk);
    view->Click();
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{question, "An error was encounted displaying the file, " + avi + "!"}));
}

// "Edit Animated GIF.." opens the editor on the current GIF inside the bracket; a save closes it
// with OK and the edited file is shown again.
TEST_F(FrameEditorRowsTest, TheEditedGIFIsShownAgainAfterOK) {
    const std::string gif = folder_ + "anim.gif";
    WriteGIF(gif);
    StartInFolder();
    ASSERT_TRUE(frmMain->LoadFile(gif, lhDirect));
    Settle();
    TMenuItem* edit = Item("mkEditGIF");
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->GetVisible());
    std::string loaded;
    Integer frames = 0;
    bool bracketOpen = false;
    dialogs_.AnswerForm(mrCancel, [&](TCustomForm* Form) {
        auto* editor = dynamic_cast<TdlgGIFEditor*>(Form);
        ASSERT_NE(editor, nullptr);
        bracketOpen = !frmMain->State.NoDialogOpen;
        loaded = editor->edtfilename->GetText();
        frames = editor->ImagoMView1->ImageCount();
        editor->btnDeleteFrame->Click();  // the red frame
        editor->btnsave->Click();
    });
    edit->Click();
    EXPECT_EQ(loaded, gif);
    EXPECT_EQ(frames, 3);
    EXPECT_TRUE(bracketOpen);
    EXPECT_TRUE(frmMain->State.NoDialogOpen);
    Settle();
    EXPECT_EQ(frmMain->CurrentFile.FullName, gif);
    EXPECT_FALSE(frmMain->State.LastLoadFailed);
    TBitmap* shown = frmMain->imgimage->GetBitmap();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetCanvas()->GetPixels(5, 5), clLime);
}

}  // namespace
