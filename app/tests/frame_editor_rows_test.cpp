// The main window's frame editor commands on a started program: the question before a very large
// AVI file (exactly at the limit none), the editor inside its bracket on the current file, the
// reload of the edited GIF after OK, and the message for a file the editor cannot load.

#include <gtest/gtest.h>

#include <unistd.h>

#include "app/image_edit_rules.h"
#include "app/tests/frame_files.h"
#include "app/tests/program_test.h"
#include "app/tool_rules.h"
#include "catalogue/thumb_grid.h"
#include "dialogs/gif_editor.h"
#include "framework/menus.h"
#include "framework/std_controls.h"
#include "imaging/controls/imago_mio.h"
#include "imaging/controls/imago_mview.h"
#include "imaging/formats/imago_io.h"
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
        std::vector<TBitmap> frames(3);
        const TColor colours[] = {clRed, clLime, clBlue};
        for (size_t k = 0; k < 3; ++k) {
            frames[k].SetPixelFormat(pf24bit);
            frames[k].SetSize(40, 30);
            frames[k].GetCanvas()->GetBrush()->SetColor(colours[k]);
            frames[k].GetCanvas()->FillRect(TRect(0, 0, 40, 30));
        }
        WriteFramesGIF(Path, {&frames[0], &frames[1], &frames[2]});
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

// Inside the program the frame save opens with the main window's save-dialog defaults at the
// current folder, and "Use Frame as Thumb" stores the frame as the file's permanent thumbnail.
TEST_F(FrameEditorRowsTest, TheFrameToolsUseTheMainWindowsServices) {
    const std::string gif = folder_ + "anim.gif";
    WriteGIF(gif);
    StartInFolder();
    Select({"anim.gif"});
    TDialogRequest saveRequest;
    dialogs_.AnswerForm(mrCancel, [&](TCustomForm* Form) {
        auto* editor = dynamic_cast<TdlgGIFEditor*>(Form);
        ASSERT_NE(editor, nullptr);
        editor->ImagoMView1->SetSelectedImage(1);
        dialogs_.Answer(mrCancel);
        editor->btnSaveFrame->Click();
        saveRequest = dialogs_.Requests().back();
        editor->btnGIFFrameASThumb->Click();
    });
    Item("mkEditGIF")->Click();
    EXPECT_EQ(saveRequest.Filter, ImageSaveFilter());
    EXPECT_EQ(saveRequest.Value, IncludeTrailingPathDelimiter(GetCurrentDir()) + "frame.jpg");
    const std::string thumb = frmMain->ThumbGrid->GetPermanentThumbnailFile(gif);
    ASSERT_FALSE(thumb.empty());
    ASSERT_TRUE(FileExists(thumb));
    TBitmap stored;
    TImagoIO io(nullptr);
    io.SetAttachedBitmap(&stored);
    io.LoadFromFile(thumb);
    ASSERT_EQ(stored.GetWidth(), 40);
    // The green frame, through JPEG.
    const TColor c = stored.GetCanvas()->GetPixels(20, 15);
    EXPECT_LT(c & 0xFF, 40);
    EXPECT_GT((c >> 8) & 0xFF, 200);
}

}  // namespace
