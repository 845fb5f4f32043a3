// The main window's frame editor commands on a started program: the question before a very large
// AVI file (exactly at the limit none), the editor inside its bracket on the current file, the
// reload of the edited GIF after OK, and the message for a file the editor cannot load.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "app/image_edit_rules.h"
#include "app/tests/frame_files.h"
#include "app/tests/program_test.h"
#include "app/tool_rules.h"
#include "catalogue/thumb_grid.h"
#include "dialogs/gif_editor.h"
#include "dialogs/warning.h"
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
        StoreFormats("*.gif;");
    }
    // A GIF of three 40 x 30 frames: red, lime, blue.
    void WriteGIF(const std::string& Path) { WriteColourFramesGIF(Path); }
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
    // The file opens; what it holds is no AVI.
    const std::string unread = "An error was encountered displaying the file, " + avi +
                               "!  Its frames could not be read: the file may be damaged, or store its frames in a "
                               "way that is not supported.";
    EXPECT_EQ(Messages(), std::vector<std::string>{unread});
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
    EXPECT_EQ(Messages(), (std::vector<std::string>{question, unread}));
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

// The "Animated GIF" hint comes once each time the user asks for a GIF: it waits while the editor
// is open, does not come again when the editor closes and the same GIF is shown again, and comes
// for the next GIF asked for as long as "Always remind me about this" stays ticked.
TEST_F(FrameEditorRowsTest, TheGIFHintShowsOncePerRequestAndNeverOverTheEditor) {
    WriteGIF(folder_ + "a.gif");
    WriteGIF(folder_ + "b.gif");
    // The listing shows one of them (a) before the hints are there; b is asked for first.
    StartInFolder();
    const std::string a = frmMain->CurrentFile.FullName;
    const std::string b = folder_ + (a == folder_ + "a.gif" ? "b.gif" : "a.gif");
    ASSERT_TRUE(a == folder_ + "a.gif" || a == folder_ + "b.gif") << a;
    ASSERT_TRUE(CopyFileVerified(std::string(std::getenv("LUMORA_TEST_SOURCE_DIR")) + "/app/data/Warning.res",
                                 program_ + "Warning.res"));
    auto answerHint = [&](bool Untick) {
        dialogs_.AnswerForm(mrOk, [Untick](TCustomForm* Form) {
            auto* hint = dynamic_cast<TdlgWarning*>(Form);
            ASSERT_NE(hint, nullptr);
            EXPECT_EQ(hint->GetCaption(), "Information: Animated GIF");
            if (Untick) hint->chkdontremind->SetChecked(false);
        });
    };
    auto hints = [&] {
        const std::vector<std::string> shown = Messages();
        return std::count(shown.begin(), shown.end(), "TdlgWarning");
    };

    // Asked for, and the editor opened before the hint showed: the editor's own idle turns, also
    // after Delete Frame and Frame Settings, leave it waiting.
    ASSERT_TRUE(frmMain->LoadFile(b, lhDirect));
    EXPECT_EQ(frmMain->State.DeferredWarning, 25);
    bool quietInside = false;
    dialogs_.AnswerForm(mrCancel, [&](TCustomForm* Form) {
        auto* editor = dynamic_cast<TdlgGIFEditor*>(Form);
        ASSERT_NE(editor, nullptr);
        editor->btnDeleteFrame->Click();
        editor->btnFrameProps->Click();
        quietInside = Turn() && Turn() && hints() == 0;
    });
    dialogs_.AnswerForm(mrOk);  // the frame settings
    answerHint(false);
    Item("mkEditGIF")->Click();
    EXPECT_TRUE(quietInside);
    Settle();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"TdlgGIFEditor", "TfIOPreviews", "TdlgWarning"}));
    EXPECT_EQ(frmMain->CurrentFile.FullName, b);
    EXPECT_GT(frmMain->GIFFrameCount, 1);

    // Shown again, by the editor closing or a load of the same file: no hint.
    dialogs_.AnswerForm(mrCancel);
    Item("mkEditGIF")->Click();
    Settle();
    ASSERT_TRUE(frmMain->LoadFile(b, lhDirect));
    Settle();
    EXPECT_EQ(hints(), 1);

    // The next GIF asked for shows it; cleared there, no GIF shows it any more.
    answerHint(true);
    ASSERT_TRUE(frmMain->LoadFile(a, lhDirect));
    Settle();
    EXPECT_EQ(hints(), 2);
    ASSERT_TRUE(frmMain->LoadFile(b, lhDirect));
    Settle();
    EXPECT_EQ(hints(), 2);
    EXPECT_EQ(dialogs_.Pending(), 0u);
}

// Inside the program the frame save opens with the main window's save-dialog defaults at the
// folder shown, and "Use Frame as Thumb" stores the frame as the file's permanent thumbnail.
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
    EXPECT_EQ(saveRequest.Value, folder_ + "frame.jpg");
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
