// The secondary viewer windows: stepping through the form list and the opening size as rules,
// then the program: a file opens in its own window (one window per file, at the size the settings
// ask), a close during a load is refused, "Close All" takes two passes, the Window menu lists the
// windows, their files are bookmarked together, the window's own fit settings, and the two
// commands that give a file a thumbnail of the user's choice.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

#include "app/new_window.h"
#include "app/tests/program_test.h"
#include "app/viewer_rules.h"
#include "app/viewer_window_rules.h"
#include "catalogue/temp_db.h"
#include "catalogue/thumb_grid.h"
#include "components/toolbar_button.h"
#include "dbgrid/mem_data.h"
#include "dialogs/rename.h"
#include "framework/actions.h"
#include "framework/comctrls.h"
#include "framework/file_utils.h"
#include "framework/graphics.h"
#include "framework/menus.h"
#include "framework/rich_edit.h"
#include "framework/rich_edit_backend.h"
#include "framework/rich_text.h"
#include "framework/thread.h"
#include "imaging/formats/imago_io.h"
#include "imaging/img_view.h"
#include "imaging/tests/image_fixture.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The rules

TEST(ViewerWindowRules, WindowCyclingWalksTheFormListAsTheCommandsSay) {
    // Next window: the form activated longest ago, passing over the folder chooser.
    EXPECT_EQ(NextWindowIndex(3, false), -1);
    EXPECT_EQ(NextWindowIndex(4, false), 3);
    EXPECT_EQ(NextWindowIndex(4, true), 2);

    // Forms 0 to 5; the odd ones are viewer windows (accepted).
    std::vector<Integer> tried;
    const auto oddOnly = [&](Integer i) {
        tried.push_back(i);
        return i % 2 == 1;
    };
    Integer cycle = 4;
    EXPECT_EQ(NextImageWindowForward(cycle, 6, oddOnly), 5);
    EXPECT_EQ(cycle, 1);
    EXPECT_EQ(tried, std::vector<Integer>{5});

    // Backward from a cycle index past the end: limited to the last form, then wrapping to 1.
    struct Case {
        Integer Cycle, Count;
        std::function<bool(Integer)> Accept;
        Integer Shown, CycleAfter;
        std::vector<Integer> Tried;
    } cases[] = {
        {9, 6, [](Integer i) { return i == 5; }, 5, 6, {5}},
        {4, 6, [](Integer i) { return i == 2; }, 2, 3, {4, 5, 1, 2}},
        {1, 3, [](Integer) { return false; }, -1, 2, {1, 2, 1, 2, 1, 2, 1, 2, 1, 2}},
        {1, 1, [](Integer) { return true; }, -1, 1, {}},
    };
    for (const Case& c : cases) {
        tried.clear();
        Integer index = c.Cycle;
        const Integer shown = NextImageWindowBackward(index, c.Count, [&](Integer i) {
            tried.push_back(i);
            return c.Accept(i);
        });
        EXPECT_EQ(shown, c.Shown) << c.Cycle << " of " << c.Count;
        EXPECT_EQ(index, c.CycleAfter) << c.Cycle << " of " << c.Count;
        EXPECT_EQ(tried, c.Tried) << c.Cycle << " of " << c.Count;
    }

    // Random: nothing with fewer than four forms; otherwise at most 21 draws from 1 up.
    Integer draws = 0;
    const auto draw = [&](Integer Range) {
        ++draws;
        EXPECT_EQ(Range, 4);
        return draws % 4;
    };
    EXPECT_EQ(RandomImageWindow(3, draw, [](Integer) { return true; }), -1);
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(RandomImageWindow(5, draw, [](Integer i) { return i == 3; }), 3);
    EXPECT_EQ(draws, 2);
    draws = 0;
    EXPECT_EQ(RandomImageWindow(5, draw, [](Integer) { return false; }), -1);
    EXPECT_EQ(draws, 21);
}

TEST(ViewerWindowRules, ANewWindowFitsItsImageOrTakesTheStoredSize) {
    TViewerSizeInput base;
    base.FullSizeSetting = false;
    base.MainShowsImage = true;
    base.StoredWidth = 500;
    base.StoredHeight = 400;
    base.DockTop = 26;
    base.DockBottom = 20;
    base.DockLeft = 2;
    base.DockRight = 3;
    base.Left = 10;
    base.Top = 20;
    base.FrameWidth = 8;
    base.FrameHeight = 30;
    base.ScreenWidth = 1280;
    base.ScreenHeight = 1024;
    auto with = [&](auto Change) {
        TViewerSizeInput in = base;
        Change(in);
        return in;
    };
    struct Case {
        const char* What;
        TViewerSizeInput In;
        TViewerSize::TKind Kind;
        Integer Width, Height;
    } cases[] = {
        {"1000 x 800 fits, docks added", with([](TViewerSizeInput& i) {
             i.ImageWidth = 1000;
             i.ImageHeight = 800;
         }),
         TViewerSize::vsFitted, 1001 + 5, 801 + 46},
        {"cut back at the screen's edges", with([](TViewerSizeInput& i) {
             i.ImageWidth = 1000;
             i.ImageHeight = 800;
             i.Left = 400;
             i.Top = 300;
         }),
         TViewerSize::vsFitted, 1280 - 400 - 8, 1024 - 300 - 30},
        {"20 x 20 is too small to fit", with([](TViewerSizeInput& i) { i.ImageWidth = i.ImageHeight = 20; }),
         TViewerSize::vsStored, 500, 400},
        {"49 x 29 still too small", with([](TViewerSizeInput& i) {
             i.ImageWidth = 48;
             i.ImageHeight = 28;
         }),
         TViewerSize::vsStored, 500, 400},
        {"49 x 29 fits", with([](TViewerSizeInput& i) {
             i.ImageWidth = 49;
             i.ImageHeight = 29;
         }),
         TViewerSize::vsFitted, 50 + 5, 30 + 46},
        {"full size on", with([](TViewerSizeInput& i) { i.FullSizeSetting = true; }), TViewerSize::vsStored, 500, 400},
        {"no image shown", with([](TViewerSizeInput& i) { i.MainShowsImage = false; }), TViewerSize::vsStored, 500,
         400},
        {"-999 maximises", with([](TViewerSizeInput& i) { i.StoredHeight = -999; }), TViewerSize::vsMaximised, 0, 0},
        {"a stored width of 100 keeps the initial size", with([](TViewerSizeInput& i) { i.StoredWidth = 100; }),
         TViewerSize::vsInitial, 0, 0},
    };
    for (const Case& c : cases) {
        const TViewerSize size = NewViewerWindowSize(c.In);
        EXPECT_EQ(size.Kind, c.Kind) << c.What;
        EXPECT_EQ(size.Width, c.Width) << c.What;
        EXPECT_EQ(size.Height, c.Height) << c.What;
    }
}

// ---------------------------------------------------------------------------------------------
// The program

class ViewerWindowsTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        folder_ = dir_ + "View/";
        ASSERT_TRUE(ForceDirectories(folder_));
        WriteImage(folder_ + "big.png", 300, 200, clRed);
        WriteImage(folder_ + "tiny.png", 20, 20, clBlue);
        WriteImage(folder_ + "thumb.png", 40, 30, clLime);
        std::ofstream(folder_ + "notes.txt") << "some words";
        RunOnce();
        StoreFormats("*.png;", "*.txt;", {{"ImageStretch", "False"},
                                {"ImageShrink", "False"},
                                // Only the viewer windows are open beside the main window.
                                {"TipsOnStart", "False"},
                                {"GetStarted", "False"}});
    }
    void TearDown() override {
        // The windows the tests opened go with the main window.
        ProgramTest::TearDown();
    }

    static void WriteImage(const std::string& Name, Integer W, Integer H, TColor Colour) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetWidth(W);
        bitmap.SetHeight(H);
        bitmap.GetCanvas()->GetBrush()->SetColor(Colour);
        bitmap.GetCanvas()->FillRect(TRect(0, 0, W, H));
        TImagoIO io(nullptr);
        io.SetAttachedBitmap(&bitmap);
        io.SaveToFile(Name);
    }

    void StartIn(const std::vector<std::pair<std::string, std::string>>& Settings = {}) {
        if (!Settings.empty()) Store(MainSettingsKey, Settings);
        StartListing(folder_);
        // The note about viewer windows waits for a free turn; these tests do not meet it.
        frmMain->Settings.WarningVisible[8] = false;
    }
    bool Show(const std::string& Name) { return frmMain->LoadFile(folder_ + Name, lhDirect); }

    static std::vector<TfrmNewWindow*> Viewers() {
        std::vector<TfrmNewWindow*> found;
        for (int i = 0; i < Screen->GetCustomFormCount(); ++i)
            if (auto* v = dynamic_cast<TfrmNewWindow*>(Screen->GetCustomForm(i))) found.push_back(v);
        return found;
    }
    // Opens the current file in a viewer window, as Ctrl+N does; the window made, if any.
    static TfrmNewWindow* OpenNew() {
        const auto before = Viewers();
        frmMain->actNewWindow->Execute();
        uitest::ProcessEvents();
        for (TfrmNewWindow* v : Viewers())
            if (std::find(before.begin(), before.end(), v) == before.end()) return v;
        return nullptr;
    }

    std::string folder_;
};

TEST_F(ViewerWindowsTest, AFileOpensInOneWindowOfItsOwnThatLivesOnWhenTheMainWindowMovesOn) {
    StartIn();
    frmMain->Settings.WarningVisible[8] = true;
    ASSERT_TRUE(Show("big.png"));
    TfrmNewWindow* viewer = OpenNew();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->GetVisible());
    EXPECT_EQ(viewer->GetOwner(), frmMain);
    EXPECT_EQ(viewer->GetParentWindow(), nullptr);
    EXPECT_EQ(viewer->GetCaption(), "Lumora - big.png");
    EXPECT_FALSE(viewer->Chkloading);
    EXPECT_FALSE(viewer->Chkcreating);
    TBitmap* shown = viewer->imgNewImage->GetBitmap();
    ASSERT_EQ(shown->GetWidth(), 300);
    EXPECT_EQ(ColorToRGB(shown->GetCanvas()->GetPixels(5, 5)), ColorToRGB(clRed));
    EXPECT_EQ(viewer->lblfile->GetCaption(), frmMain->lblfile->GetCaption());
    EXPECT_EQ(viewer->lblzoom->GetCaption(), "Zoom: 100%");
    EXPECT_FALSE(viewer->pbrload->GetVisible());
    // The note about viewer windows waits for a free turn.
    EXPECT_EQ(frmMain->State.DeferredWarning, 8);
    frmMain->State.DeferredWarning = -1;
    frmMain->Settings.WarningVisible[8] = false;

    // Its file's information, and the main window's keys come back when it is left.
    EXPECT_FALSE(frmMain->GetKeyPreview());
    dialogs_.AnswerForm(mrOk);
    viewer->actFileInfo->Execute();
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests()[0].DialogClass, "TdlgFileInfo");
    dialogs_.Clear();

    // A second open of the same file brings that window forward instead.
    frmMain->SetFocus();
    EXPECT_EQ(Screen->GetActiveCustomForm(), frmMain);
    EXPECT_TRUE(frmMain->GetKeyPreview());
    EXPECT_EQ(OpenNew(), nullptr);
    EXPECT_EQ(Viewers().size(), 1u);
    EXPECT_EQ(Screen->GetActiveCustomForm(), viewer);

    // Another file gets its own window; the first keeps its file.
    ASSERT_TRUE(Show("notes.txt"));
    TfrmNewWindow* text = OpenNew();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->RTFShowPanel->GetVisible());
    EXPECT_EQ(text->RTFPanel->GetLines()->GetText(), "some words");
    EXPECT_EQ(viewer->GetFile().FullName, folder_ + "big.png");
    EXPECT_EQ(viewer->GetCaption(), "Lumora - big.png");

    // A file that has gone: the window tells and closes.
    ASSERT_TRUE(Show("tiny.png"));
    ASSERT_EQ(std::remove((folder_ + "tiny.png").c_str()), 0);
    dialogs_.Answer(mrOk);
    EXPECT_EQ(OpenNew(), nullptr);
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests()[0].Text, "Error loading file into new window.");
    EXPECT_EQ(Viewers().size(), 2u);
}

TEST_F(ViewerWindowsTest, TheWindowSharesTheMainWindowsPictureOfTheFileAsItStands) {
    StartIn();
    ASSERT_TRUE(Show("big.png"));
    TBitmap* main = frmMain->imgimage->GetBitmap();
    TfrmNewWindow* viewer = OpenNew();
    ASSERT_NE(viewer, nullptr);
    TBitmap* shown = viewer->imgNewImage->GetBitmap();
    // Shown and painted from the main window's pixels, with the file's facts.
    viewer->imgNewImage->Repaint();
    EXPECT_TRUE(shown->SharesPixelsWith(main));
    EXPECT_EQ(viewer->lblfile->GetCaption(), frmMain->lblfile->GetCaption());
    EXPECT_EQ(viewer->imgimageio->GetParams()->Width, 300);

    // An edit in the main window, and its next file, leave the window's picture as it was.
    dynamic_cast<TMenuItem*>(frmMain->FindComponent("mkNegative"))->Click();
    EXPECT_FALSE(shown->SharesPixelsWith(main));
    EXPECT_EQ(ColorToRGB(main->GetCanvas()->GetPixels(5, 5)), ColorToRGB(TColor(0xFFFF00)));
    frmMain->CurrentFile.FileHasChanged = false;
    ASSERT_TRUE(Show("thumb.png"));
    ASSERT_EQ(shown->GetWidth(), 300);
    EXPECT_EQ(ColorToRGB(shown->GetCanvas()->GetPixels(5, 5)), ColorToRGB(clRed));

    // A file written since the main window showed it is read again.
    ASSERT_TRUE(Show("tiny.png"));
    WriteImage(folder_ + "tiny.png", 20, 20, clYellow);
    ASSERT_EQ(FileSetDate(folder_ + "tiny.png", FileAge(folder_ + "tiny.png") - 100), 0);
    TfrmNewWindow* fresh = OpenNew();
    ASSERT_NE(fresh, nullptr);
    TBitmap* read = fresh->imgNewImage->GetBitmap();
    EXPECT_FALSE(read->SharesPixelsWith(frmMain->imgimage->GetBitmap()));
    EXPECT_EQ(ColorToRGB(read->GetCanvas()->GetPixels(5, 5)), ColorToRGB(clYellow));
    EXPECT_EQ(ColorToRGB(frmMain->imgimage->GetBitmap()->GetCanvas()->GetPixels(5, 5)), ColorToRGB(clBlue));
}

// An animated GIF opens in a viewer window as the main window shows it first: its first frame,
// a dot at an offset of the screen, drawn on the whole screen.
TEST_F(ViewerWindowsTest, AnAnimatedGIFOpensOnItsLogicalScreen) {
    ASSERT_TRUE(CopyFileVerified(
        std::string(std::getenv("LUMORA_TEST_SOURCE_DIR")) + "/imaging/formats/tests/fixtures/anim_im_disposals.gif",
        folder_ + "screen.gif"));
    StartIn({{"ImageFormat", "*.png;*.gif;#3#3#0#"}});
    frmMain->Settings.WarningVisible[25] = false;
    // The animation stays on its first frame: its timer, which a loaded machine lets fire while
    // the file loads or the window opens, no longer moves the frame on.
    frmMain->GIFTimer->OnTimer = nullptr;
    ASSERT_TRUE(Show("screen.gif"));
    TfrmNewWindow* viewer = OpenNew();
    ASSERT_NE(viewer, nullptr);
    TBitmap* shown = viewer->imgNewImage->GetBitmap();
    EXPECT_EQ(shown->GetWidth(), 50);
    EXPECT_EQ(shown->GetHeight(), 36);
    // The same picture, transparent where the first frame is: each window shows its own view's
    // background there, never the frame's transparent colour.
    TBitmap* main = frmMain->imgimage->GetBitmap();
    ASSERT_EQ(main->GetWidth(), 50);
    ASSERT_EQ(main->GetHeight(), 36);
    const TImgRGB mainBack = ColorToImgRGB(frmMain->imgimage->GetBackground());
    const TImgRGB viewerBack = ColorToImgRGB(viewer->imgNewImage->GetBackground());
    int same = 0, transparent = 0, other = 0;
    for (Integer y = 0; y < 36; ++y)
        for (Integer x = 0; x < 50; ++x) {
            const TImgRGB a = Px(shown, x, y), b = Px(main, x, y);
            if (b == mainBack && a == viewerBack)
                ++transparent;
            else if (a == b)
                ++same;
            else
                ++other;
        }
    EXPECT_EQ(other, 0) << same << " same, " << transparent << " transparent";
    EXPECT_GT(same, 0);
    EXPECT_GT(transparent, 0);
    EXPECT_EQ(viewer->lblfile->GetCaption(), frmMain->lblfile->GetCaption());
    EXPECT_NE(viewer->lblfile->GetCaption().find("(50x36x"), std::string::npos) << viewer->lblfile->GetCaption();
}

TEST_F(ViewerWindowsTest, TheWindowOpensAtTheSizeTheSettingsAsk) {
    StartIn({{"NewWindowFullSize", "False"}, {"NewWindowWidth", "500"}, {"NewWindowHeight", "400"}});
    ASSERT_TRUE(Show("tiny.png"));
    TfrmNewWindow* small = OpenNew();
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->GetWidth(), 500);
    EXPECT_EQ(small->GetHeight(), 400);
    EXPECT_EQ(small->GetWindowState(), wsNormal);

    ASSERT_TRUE(Show("big.png"));
    TfrmNewWindow* fitted = OpenNew();
    ASSERT_NE(fitted, nullptr);
    EXPECT_EQ(fitted->MainPanel->GetWidth(), 301);
    EXPECT_EQ(fitted->MainPanel->GetHeight(), 201);

    frmMain->Settings.NewWindowFullSize = true;
    frmMain->Settings.NewWindowHeight = -999;
    ASSERT_TRUE(Show("thumb.png"));
    TfrmNewWindow* maximised = OpenNew();
    ASSERT_NE(maximised, nullptr);
    EXPECT_EQ(maximised->GetWindowState(), wsMaximized);

    // Saved as the default: the maximised window stores -999, a normal one its size and bars.
    maximised->actSaveSettings->Execute();
    EXPECT_EQ(frmMain->Settings.NewWindowHeight, -999);
    fitted->actStatusBar->Execute();
    EXPECT_FALSE(fitted->Statusbar->GetVisible());
    fitted->actSaveSettings->Execute();
    EXPECT_EQ(frmMain->Settings.NewWindowWidth, fitted->GetWidth());
    EXPECT_EQ(frmMain->Settings.NewWindowHeight, fitted->GetHeight());
    EXPECT_FALSE(frmMain->Settings.ToolbarVisible[14]);
    fitted->actResetSettings->Execute();
    EXPECT_TRUE(frmMain->Settings.ToolbarVisible[14]);
    EXPECT_TRUE(fitted->Statusbar->GetVisible());
}

TEST_F(ViewerWindowsTest, CloseDuringALoadIsRefusedAndCloseAllTakesTwoPasses) {
    StartIn();
    ASSERT_TRUE(Show("big.png"));
    TfrmNewWindow* first = OpenNew();
    ASSERT_TRUE(Show("thumb.png"));
    TfrmNewWindow* second = OpenNew();
    ASSERT_TRUE(first && second);

    // A window still loading stays and its load is asked to cancel; the third request gives up
    // waiting for it.
    second->Chkloading = true;
    second->Close();
    uitest::ProcessEvents();
    ASSERT_EQ(Viewers().size(), 2u);
    EXPECT_TRUE(second->Chkcancelled);
    EXPECT_EQ(second->CancelCount, 1);
    second->actStopLoading->Execute();
    second->actStopLoading->Execute();
    EXPECT_FALSE(second->Chkloading);
    second->Chkloading = true;

    // The first pass closes what may close and leaves the second to the idle turn.
    frmMain->actCloseAllSecondaryWindows->Execute();
    EXPECT_TRUE(frmMain->State.ClosingViewers);
    uitest::ProcessEvents();
    EXPECT_EQ(Viewers(), std::vector<TfrmNewWindow*>{second});
    second->Chkloading = false;
    Turn();
    EXPECT_FALSE(frmMain->State.ClosingViewers);
    uitest::ProcessEvents();
    EXPECT_TRUE(Viewers().empty());
    // Nothing left: a pass clears the flag rather than running on every idle turn.
    frmMain->State.ClosingViewers = true;
    frmMain->CloseAllSecondaryWindows();
    EXPECT_FALSE(frmMain->State.ClosingViewers);
}

// A large text opens in a viewer window through the main window's loader: read on a worker while
// the loop goes on turning. A call queued before the window opens runs while it loads: a close of
// the window there abandons the load and the window goes without a word; else the window then
// shows the file's own text.
TEST_F(ViewerWindowsTest, ALargeTextLoadsWhileTheLoopTurnsAndACloseAbandonsIt) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs20 ";
    for (int i = 0; rtf.size() < 3000000; ++i) rtf += "word " + std::to_string(i) + (i % 9 ? " \\b b\\b0 " : "\\par\n");
    rtf += "}";
    std::ofstream(folder_ + "large.rtf", std::ios::binary) << rtf;
    StartIn({{"TextFormat", "*.txt;*.rtf;#3#3#0#"}});
    ASSERT_TRUE(Show("large.rtf"));
    const std::string own = ReadRtf(rtf).PlainText("\r\n");
    ASSERT_EQ(frmMain->RTFPanel->GetText(), own);
    ASSERT_TRUE(uitest::WaitUntil([&] { return !TRichEditBackend::Filling(frmMain->RTFPanel); }));
    const std::string shown = TRichEditBackend::WidgetText(frmMain->RTFPanel);
    uitest::ProcessEvents();

    // What the queued call saw: a window of the file, loading, without its text yet.
    const auto loadingViewer = [&] {
        const auto viewers = Viewers();
        TfrmNewWindow* v = viewers.size() == 1 ? viewers[0] : nullptr;
        return v && v->Chkloading && v->GetFile().FullName == folder_ + "large.rtf" &&
                       v->RTFPanel->GetTextLength() < Integer(own.size()) / 2
                   ? v
                   : nullptr;
    };
    bool loading = false;
    std::thread([&] {
        TThread::Queue(nullptr, [&] {
            TfrmNewWindow* v = loadingViewer();
            loading = v != nullptr;
            if (v) v->Close();
        });
    }).join();
    EXPECT_EQ(OpenNew(), nullptr);
    EXPECT_TRUE(loading) << "the loop turned only once the text was loaded";
    EXPECT_TRUE(dialogs_.Requests().empty());
    ASSERT_TRUE(uitest::WaitUntil([&] { return Viewers().empty(); }));

    loading = false;
    std::thread([&] { TThread::Queue(nullptr, [&] { loading = loadingViewer() != nullptr; }); }).join();
    TfrmNewWindow* viewer = OpenNew();
    EXPECT_TRUE(loading) << "the loop turned only once the text was loaded";
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->GetVisible());
    EXPECT_FALSE(viewer->Chkloading);
    EXPECT_EQ(viewer->GetFile().FullName, folder_ + "large.rtf");
    EXPECT_EQ(viewer->RTFPanel->GetText(), own);
    ASSERT_TRUE(uitest::WaitUntil([&] { return !TRichEditBackend::Filling(viewer->RTFPanel); }));
    EXPECT_EQ(TRichEditBackend::WidgetText(viewer->RTFPanel), shown);
}

TEST_F(ViewerWindowsTest, TheWindowMenuListsTheWindowsAndTheirFilesAreBookmarkedTogether) {
    StartIn();
    ASSERT_TRUE(Show("big.png"));
    TfrmNewWindow* big = OpenNew();
    ASSERT_TRUE(Show("thumb.png"));
    TfrmNewWindow* thumb = OpenNew();
    ASSERT_TRUE(big && thumb);

    TMenuItem* menu = frmMain->mnuWindows;
    frmMain->mnuWindowsClick(menu);
    frmMain->mnuWindowsClick(menu);
    std::vector<std::string> captions;
    for (int i = 3; i < menu->GetCount(); ++i) captions.push_back(menu->GetItem(i)->GetCaption());
    EXPECT_EQ(captions, (std::vector<std::string>{"Lumora - thumb.png", "Lumora - big.png"}));
    EXPECT_EQ(menu->GetItem(2)->GetCaption(), "-");
    EXPECT_TRUE(menu->GetItem(0)->GetEnabled());
    EXPECT_EQ(menu->GetItem(4)->GetImageIndex(), 130);
    menu->GetItem(4)->Click();
    EXPECT_EQ(Screen->GetActiveCustomForm(), big);

    // Up and Down in a viewer window step through the viewer windows.
    frmMain->nextimagewindow(true);
    EXPECT_EQ(Screen->GetActiveCustomForm(), thumb);

    const Integer rows = dmTempDB->memMode4->GetRecordCount();
    frmMain->actAddAllToBookmarks->Execute();
    EXPECT_EQ(dmTempDB->memMode4->GetRecordCount(), rows + 2);
    EXPECT_FALSE(frmMain->ChangedBookmarkList.empty());

    // W in the main window: with four forms or more the one activated longest ago comes forward.
    frmMain->SetFocus();
    const Integer forms = Screen->GetCustomFormCount();
    TCustomForm* last = Screen->GetCustomForm(forms - 1);
    const Integer index = NextWindowIndex(forms, last->GetName() == "dlgOpenDirectory");
    TCustomForm* expected = index < 0 ? frmMain : Screen->GetCustomForm(index);
    frmMain->nextwindow();
    // A form that is never activated (a floating bar's host) gives its bar the focus instead.
    if (expected->GetVisible() && !(GetWindowLong(expected, GWL_EXSTYLE) & WS_EX_NOACTIVATE)) {
        EXPECT_EQ(Screen->GetActiveCustomForm(), expected);
    }

    big->Close();
    thumb->Close();
    uitest::ProcessEvents();
    frmMain->mnuWindowsClick(menu);
    EXPECT_EQ(menu->GetCount(), 3);
    EXPECT_FALSE(menu->GetItem(0)->GetEnabled());
}

// A file renamed in the main window while a viewer window shows it: the window names it by its
// new name, and bookmarking the windows' files bookmarks the file as it is now called.
TEST_F(ViewerWindowsTest, AWindowsFileRenamedInTheMainWindowKeepsItsNewName) {
    StartIn();
    ASSERT_TRUE(Show("tiny.png"));
    TfrmNewWindow* tiny = OpenNew();
    ASSERT_NE(tiny, nullptr);
    ASSERT_TRUE(Show("tiny.png"));
    frmMain->Settings.WarningVisible[2] = false;
    dialogs_.AnswerForm(mrCancel, [](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgRename*>(Form);
        ASSERT_NE(d, nullptr);
        d->edtrenamefile->SetText("small");
        d->OKbtnClick(d->OKbtn);
    });
    frmMain->actRenameExecute(frmMain->actRename);
    Settle();
    ASSERT_TRUE(FileExists(folder_ + "small.png"));
    EXPECT_EQ(tiny->GetFile().FullName, folder_ + "small.png");
    EXPECT_EQ(tiny->GetFile().Name, "small.png");
    EXPECT_EQ(tiny->GetCaption(), "Lumora - small.png");
    EXPECT_EQ(tiny->lblfile->GetCaption(), "  " + folder_ + "small.png");
    dmTempDB->ReopenTable(dmTempDB->memMode4);
    frmMain->actAddAllToBookmarks->Execute();
    ASSERT_EQ(dmTempDB->memMode4->GetRecordCount(), 1);
    dmTempDB->memMode4->First();
    EXPECT_EQ(dmTempDB->memMode4Filename->GetAsString(), "small.png");
    tiny->Close();
    uitest::ProcessEvents();
}

TEST_F(ViewerWindowsTest, TheWindowsFitSettingsAreItsOwnAndFollowItsFile) {
    StartIn();
    ASSERT_TRUE(Show("big.png"));
    TfrmNewWindow* viewer = OpenNew();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(Show("notes.txt"));
    EXPECT_EQ(viewer->spnZoom, -1);
    viewer->actShrinkToFit->Execute();
    EXPECT_TRUE(viewer->ImageShrink);
    EXPECT_EQ(viewer->spnZoom, -3);
    EXPECT_FALSE(frmMain->Settings.ImageShrink);
    const Integer fitted = viewer->imgNewImage->GetZoom();
    viewer->actZoomIn->Execute();
    EXPECT_EQ(viewer->spnZoom, ZoomStep(true, fitted));
    viewer->actZoomOut->Execute();
    viewer->actZoomOut->Execute();
    EXPECT_EQ(viewer->imgNewImage->GetZoom(), viewer->spnZoom);
    EXPECT_EQ(viewer->lblzoom->GetCaption(), "Zoom: " + IntToStr(viewer->spnZoom) + "%");
    // The image tools show for images only; the text's wrap for text only.
    EXPECT_TRUE(viewer->btnDragImage->GetVisible());
    EXPECT_FALSE(viewer->actWrapText->GetVisible());
}

TEST_F(ViewerWindowsTest, TheCurrentFileTakesASelectionOrAChosenImageAsItsThumbnail) {
    StartIn();
    ASSERT_TRUE(Show("big.png"));
    const std::string file = folder_ + "big.png";
    TgxThumbGrid2* grid = frmMain->ThumbGrid;
    auto* selItem = dynamic_cast<TMenuItem*>(frmMain->FindComponent("mkSelAsThumb"));
    auto* customItem = dynamic_cast<TMenuItem*>(frmMain->FindComponent("AddCustomTHumbnailtoFile1"));
    ASSERT_TRUE(selItem && customItem);
    EXPECT_TRUE(selItem->GetVisible());

    // Without a selection nothing is stored.
    selItem->Click();
    EXPECT_EQ(grid->GetPermanentThumbnailFile(file), "");

    frmMain->imgimage->SelectRectangle(10, 20, 50, 40);
    selItem->Click();
    TBitmap stored;
    ASSERT_TRUE(grid->GetFromPermanentCache(&stored, file));
    EXPECT_EQ(stored.GetWidth(), 40);
    EXPECT_EQ(stored.GetHeight(), 20);

    // Cancel keeps it; a chosen image replaces it.
    dialogs_.Answer(mrCancel);
    customItem->Click();
    ASSERT_TRUE(grid->GetFromPermanentCache(&stored, file));
    EXPECT_EQ(stored.GetWidth(), 40);
    dialogs_.Answer(mrOk, folder_ + "thumb.png");
    customItem->Click();
    ASSERT_EQ(dialogs_.Requests().size(), 2u);
    EXPECT_EQ(dialogs_.Requests()[1].Caption, "Please choose an image to use as a thumbnail");
    ASSERT_TRUE(grid->GetFromPermanentCache(&stored, file));
    EXPECT_EQ(stored.GetWidth(), 40);
    EXPECT_EQ(stored.GetHeight(), 30);
    const TColor pixel = ColorToRGB(stored.GetCanvas()->GetPixels(5, 5));
    EXPECT_GT(GetGValue(pixel), 240) << pixel;
    EXPECT_LT(GetRValue(pixel) + GetBValue(pixel), 20) << pixel;
}

}  // namespace
