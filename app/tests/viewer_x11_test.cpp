// Keys typed on a real X server reach the main window's key map: the test program runs itself
// again on a virtual display (xvfb-run) with the xcb platform, where xdotool types keypad plus,
// keypad 0, slash and comma into the window, and Del then Return into the window and its real
// question. Skipped when those tools are missing (scripts/packages/viewer.txt installs them).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "app/tests/program_test.h"
#include "app/tests/program_x11.h"
#include "catalogue/file_list.h"
#include "components/shell_tree.h"
#include "components/tests/x11_check.h"
#include "dbgrid/db_grid.h"
#include "framework/actions.h"
#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/graphics.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"
#include "framework/timer.h"
#include "imaging/formats/imago_io.h"
#include "imaging/img_view.h"

namespace {

const char* const kViewerChild = "LUMORA_VIEWER_X11_CHILD";
const char* const kDeleteChildVariable = "LUMORA_DELETE_X11_CHILD";
const char* const kNewWindowChildVariable = "LUMORA_NEW_WINDOW_X11_CHILD";
const char* const kSaveChildVariable = "LUMORA_SAVE_X11_CHILD";

// The program on the virtual display, showing a file of a folder it lists.
class KeysX11 : public ProgramTest {
protected:
    void ShowFile(const std::string& FileName, const std::vector<std::pair<std::string, std::string>>& Settings) {
        RunOnce();
        Store(MainSettingsKey, Settings);
        StartListing(ExtractFilePath(FileName));
        ASSERT_TRUE(frmMain->LoadFile(FileName, lhDirect));
    }
    // The command line that brings the main window to the front and types Keys (xdotool's, after
    // Command).
    static std::string TypeIntoWindow(const std::string& Keys, const std::string& Command = "key") {
        const std::string id = std::to_string(uitest::NativeWindowId(frmMain));
        return "timeout 60 xdotool windowactivate --sync " + id +
               " 2>/dev/null; timeout 60 xdotool windowfocus --sync " + id + " " + Command + " " + Keys;
    }
};
class ViewerKeysX11 : public KeysX11 {};
class DeleteKeysX11 : public KeysX11 {};
class NewWindowKeysX11 : public KeysX11 {};
class SaveKeysX11 : public KeysX11 {};

}  // namespace

TEST(ViewerKeysOnX11, TypedKeysRunTheirCommands) {
    for (const char* tool : {"xvfb-run", "xdotool"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    x11check::RunChildOnDisplay("ViewerKeysX11", kViewerChild);
}

// Runs on the virtual display only.
TEST_F(ViewerKeysX11, ChildOnTheDisplay) {
    if (!std::getenv(kViewerChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Keys/";
    ASSERT_TRUE(ForceDirectories(folder));
    programx11::WritePicture(folder + "red.png", 40, 30, clRed);
    ASSERT_NO_FATAL_FAILURE(ShowFile(
        folder + "red.png", {{"ImageFormat", "*.png;#3#3#0#"}, {"ImageStretch", "False"}, {"ImageShrink", "False"}}));
    ASSERT_EQ(frmMain->imgimage->GetBitmap()->GetWidth(), 40);
    // Keypad 0 reloads: the file on disk is wider now.
    programx11::WritePicture(folder + "red.png", 50, 30, clRed);

    // The keys the map gets, and the zoom shown when each came.
    std::vector<Word> seen;
    std::vector<Integer> zooms;
    const TKeyEvent keyUp = frmMain->OnKeyUp;
    frmMain->OnKeyUp = [&](TObject* Sender, Word& Key, TShiftState Shift) {
        // xdotool switches Num Lock on to type a keypad digit.
        if (Key != VK_NUMLOCK) {
            seen.push_back(Key);
            zooms.push_back(frmMain->imgimage->GetZoom());
        }
        keyUp(Sender, Key, Shift);
    };
    frmMain->FileButtonAsked = TfrmMain::fbFirst;
    frmMain->FileGrid->SetFocus();
    uitest::ProcessEvents();
    ASSERT_EQ(std::system((TypeIntoWindow("--delay 60 KP_Add KP_0 slash comma") + " &").c_str()), 0);
    ASSERT_TRUE(uitest::WaitUntil([&] { return !seen.empty() && seen.back() == VK_OEM_COMMA; }, 10000))
        << seen.size() << " keys came";
    EXPECT_EQ(seen, (std::vector<Word>{VK_ADD, VK_NUMPAD0, VK_OEM_2, VK_OEM_COMMA}));
    // Zoomed in to 125 %, then reloaded at the default size.
    EXPECT_EQ(zooms, (std::vector<Integer>{100, 125, 100, 100}));
    EXPECT_EQ(frmMain->imgimage->GetBitmap()->GetWidth(), 50);
    EXPECT_EQ(frmMain->FileButtonAsked, TfrmMain::fbRandom);
}

TEST(DeleteKeysOnX11, DelAndReturnSendTheShownFileToTheTrash) {
    for (const char* tool : {"xvfb-run", "xdotool"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    x11check::RunChildOnDisplay("DeleteKeysX11", kDeleteChildVariable);
}

// Runs on the virtual display only: the question is the real one, answered by Return.
TEST_F(DeleteKeysX11, ChildOnTheDisplay) {
    if (!std::getenv(kDeleteChildVariable)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Delete/";
    ASSERT_TRUE(ForceDirectories(folder));
    programx11::WritePicture(folder + "sea.png", 40, 30, clRed);
    programx11::WritePicture(folder + "hill.png", 40, 30, clRed);
    ASSERT_NO_FATAL_FAILURE(
        ShowFile(folder + "sea.png", {{"ImageFormat", "*.png;#3#3#0#"}, {"MoveToRecycleBin", "True"}}));
    frmMain->FileGrid->SetFocus();
    uitest::ProcessEvents();

    TDialogService* scripted = SetDialogService(nullptr);
    // A question nobody answers would hold the test: after 20 s any open one is answered No.
    TTimer guard(nullptr);
    programx11::AnswerForgottenDialogs(guard, 20000, mrNo);
    // Return answers the question once the X server gives it the keyboard.
    programx11::TUserScript user(
        {{"the question has the keyboard",
          [] { return testtools::RunTool("xdotool getwindowfocus getwindowname 2>&1").Output == "Confirm\n"; },
          [] { x11check::XDoTool("key Return"); }}});
    ASSERT_EQ(std::system((TypeIntoWindow("Delete") + " &").c_str()), 0);
    const bool gone = uitest::WaitUntil([&] { return !FileExists(folder + "sea.png"); }, 30000);
    guard.SetEnabled(false);
    SetDialogService(scripted);
    ASSERT_TRUE(gone) << "the file is still there; waiting for " << user.Waiting();
    EXPECT_TRUE(FileExists(dir_ + "xdg/Trash/files/sea.png"));
    EXPECT_TRUE(FileExists(dir_ + "xdg/Trash/info/sea.png.trashinfo"));
    EXPECT_TRUE(FileExists(folder + "hill.png"));
}

TEST(NewWindowKeysOnX11, CtrlNOpensASecondWindowCaptionedWithTheFile) {
    for (const char* tool : {"xvfb-run", "xdotool"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    x11check::RunChildOnDisplay("NewWindowKeysX11", kNewWindowChildVariable);
}

// Runs on the virtual display only: Ctrl+N typed into the main window opens a viewer window, a
// top-level window of its own on the display whose title names the file.
TEST_F(NewWindowKeysX11, ChildOnTheDisplay) {
    if (!std::getenv(kNewWindowChildVariable)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Windows/";
    ASSERT_TRUE(ForceDirectories(folder));
    programx11::WritePicture(folder + "harbour.png", 40, 30, clRed);
    ASSERT_NO_FATAL_FAILURE(ShowFile(folder + "harbour.png", {{"ImageFormat", "*.png;#3#3#0#"}}));
    frmMain->FileGrid->SetFocus();
    uitest::ProcessEvents();
    const int forms = Screen->GetCustomFormCount();
    ASSERT_EQ(std::system((TypeIntoWindow("ctrl+n") + " &").c_str()), 0);
    TCustomForm* viewer = nullptr;
    ASSERT_TRUE(uitest::WaitUntil(
        [&] {
            for (int i = 0; i < Screen->GetCustomFormCount(); ++i) {
                TCustomForm* f = Screen->GetCustomForm(i);
                if (f != frmMain && f->ClassName() == "TfrmNewWindow" && f->GetVisible()) viewer = f;
            }
            return viewer != nullptr;
        },
        15000))
        << Screen->GetCustomFormCount() << " forms, " << forms << " before";
    ASSERT_TRUE(uitest::WaitUntil([&] { return viewer->GetCaption() == "Lumora - harbour.png"; }, 15000))
        << viewer->GetCaption();
    // The display's own record of the window: its title, and no owner window.
    const std::string id = std::to_string(uitest::NativeWindowId(viewer));
    std::string title;
    ASSERT_TRUE(uitest::WaitUntil(
        [&] {
            title = testtools::RunTool("xdotool getwindowname " + id + " 2>&1").Output;
            return title == "Lumora - harbour.png\n";
        },
        10000))
        << title;
    EXPECT_EQ(testtools::RunTool("xprop -id " + id + " WM_TRANSIENT_FOR 2>&1").Output.find("window id"),
              std::string::npos);

    // Ctrl+P typed into the viewer window prints its picture: the print dialog opens.
    auto* print = dynamic_cast<TAction*>(viewer->FindComponent("actPrint"));
    ASSERT_NE(print, nullptr);
    EXPECT_TRUE(print->GetVisible());
    EXPECT_TRUE(print->GetEnabled());
    dialogs_.AnswerForm(mrCancel);
    ASSERT_EQ(std::system(("timeout 60 xdotool windowactivate --sync " + id +
                           " 2>/dev/null; timeout 60 xdotool windowfocus --sync " + id + " key ctrl+p &")
                              .c_str()),
              0);
    EXPECT_TRUE(uitest::WaitUntil(
        [&] {
            for (const TDialogRequest& r : dialogs_.Requests())
                if (r.DialogClass == "TdlgPrinter") return true;
            return false;
        },
        15000));
}

TEST(SaveKeysOnX11, CtrlSWritesAJPEGAtItsOwnQualityAndSampling) {
    for (const char* tool : {"xvfb-run", "xdotool", "identify"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    x11check::RunChildOnDisplay("SaveKeysX11", kSaveChildVariable);
}

// Runs on the virtual display only: a photo at quality 95 with full colour (4:4:4), turned by
// Alt+comma and saved by Ctrl+S typed into the window, is written at its own quality and sampling,
// not at the store's "DefaultJPEGQuality" (75).
TEST_F(SaveKeysX11, ChildOnTheDisplay) {
    if (!std::getenv(kSaveChildVariable)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Save/";
    ASSERT_TRUE(ForceDirectories(folder));
    const std::string photo = folder + "photo.jpg";
    ASSERT_EQ(testtools::RunTool("convert -size 40x30 gradient:red-blue -quality 95 '" + photo + "'").Status, 0);
    ASSERT_NO_FATAL_FAILURE(ShowFile(photo, {{"ImageFormat", "*.jpg;#3#3#0#"}}));
    frmMain->FileGrid->SetFocus();
    uitest::ProcessEvents();
    auto written = [&] {
        return testtools::RunTool("identify -format '%wx%h %Q %[jpeg:sampling-factor]' '" + photo + "' 2>&1").Output;
    };
    ASSERT_EQ(written(), "40x30 95 1x1,1x1,1x1");
    // Each key goes up before its modifier, as a hand lets go of them (xdotool's chords let the
    // modifier go first).
    ASSERT_EQ(std::system((TypeIntoWindow("alt keydown comma keyup comma keyup alt", "keydown") + " &").c_str()), 0);
    ASSERT_TRUE(uitest::WaitUntil([&] { return frmMain->CurrentFile.FileHasChanged; }, 15000));
    ASSERT_EQ(std::system((TypeIntoWindow("ctrl keydown s keyup s keyup ctrl", "keydown") + " &").c_str()), 0);
    ASSERT_TRUE(uitest::WaitUntil([&] { return !frmMain->CurrentFile.FileHasChanged; }, 15000));
    EXPECT_EQ(written(), "30x40 95 1x1,1x1,1x1");
}
