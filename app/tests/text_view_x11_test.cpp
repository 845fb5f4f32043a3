// A key typed on a real X server while the main window opens a text file of one line of 2 MB is
// answered before the text view has the whole text: the view takes a large text in steps on the
// program's loop, and the window takes the key between them. The test program runs itself again on
// a virtual display under openbox (xvfb-run, the xcb platform), where xdotool types the key once the
// file is opening. Skipped when those tools are missing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/tests/program_test.h"
#include "app/tests/program_x11.h"
#include "components/tests/x11_check.h"
#include "dbgrid/db_grid.h"
#include "framework/testing/skips.h"
#include "framework/file_utils.h"
#include "framework/rich_edit.h"
#include "framework/rich_edit_backend.h"
#include "framework/testing/ui_test.h"

namespace {

const char* const kTextViewChild = "LUMORA_TEXT_VIEW_X11_CHILD";

class TextViewKeysX11 : public ProgramTest {};

// One line of Bytes bytes of words.
std::string OneLine(size_t Bytes) {
    std::string s;
    static const char* const words[] = {"lorem ", "ipsum ", "caf\xC3\xA9 ", "{\"id\":42,", "dolor "};
    for (size_t i = 0; s.size() < Bytes; ++i) s += words[i % 5];
    return s;
}

}  // namespace

TEST(TextViewKeysOnX11, AKeyIsAnsweredWhileALongLineOpens) {
    if (!programx11::HaveTools()) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    x11check::RunChildOnDisplay("TextViewKeysX11", kTextViewChild, true);
}

// Runs on the virtual display only.
TEST_F(TextViewKeysX11, ChildOnTheDisplay) {
    if (!std::getenv(kTextViewChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Texts/";
    ASSERT_TRUE(ForceDirectories(folder));
    std::ofstream(folder + "a-short.txt", std::ios::binary) << "a short text\n";
    const std::string line = OneLine(2u << 20);
    std::ofstream(folder + "long.txt", std::ios::binary) << line;
    RunOnce();
    Store(MainSettingsKey, {{"TextFormat", "*.txt;#3#3#0#"}});
    StartListing(ExcludeTrailingPathDelimiter(folder));
    ASSERT_TRUE(frmMain->LoadFile(folder + "a-short.txt", lhDirect));
    frmMain->FileGrid->SetFocus();
    uitest::ProcessEvents();
    TRichEdit* view = frmMain->RTFPanel;
    ASSERT_TRUE(uitest::WaitUntil([&] { return !TRichEditBackend::Filling(view); }));
    x11check::XDoTool(programx11::FocusWindow(x11check::WindowId(frmMain)));
    ASSERT_TRUE(uitest::WaitUntil([&] { return programx11::HasKeyboard(frmMain); }))
        << "the main window did not get the keyboard";

    // The keys the window answers, and whether the view had the whole text when each came.
    std::vector<Word> keys;
    std::vector<bool> whole;
    const TKeyEvent keyUp = frmMain->OnKeyUp;
    frmMain->OnKeyUp = [&](TObject* Sender, Word& Key, TShiftState Shift) {
        keys.push_back(Key);
        whole.push_back(!TRichEditBackend::Filling(view));
        if (keyUp) keyUp(Sender, Key, Shift);
    };
    ASSERT_TRUE(frmMain->LoadFile(folder + "long.txt", lhDirect));
    ASSERT_TRUE(TRichEditBackend::Filling(view)) << "the view took the whole text at once";
    // The key reaches the program before its loop turns again.
    x11check::XDoTool("key shift");
    ASSERT_TRUE(uitest::WaitUntil([&] { return !keys.empty(); }, 120000)) << "the key was not answered";
    EXPECT_EQ(keys.front(), VK_SHIFT);
    EXPECT_FALSE(whole.front()) << "the key was answered only once the view had the whole text";
    ASSERT_TRUE(uitest::WaitUntil([&] { return !TRichEditBackend::Filling(view); }, 240000)) << "the view never had the text";
    const auto chars = std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; });
    EXPECT_EQ(view->GetTextLength(), Integer(chars));
    frmMain->OnKeyUp = keyUp;
}
