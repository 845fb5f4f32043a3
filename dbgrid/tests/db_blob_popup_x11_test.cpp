// The memo popup of a blob cell on a real X server: the test program runs itself again on a
// virtual 1024 x 768 display (xvfb-run) with the xcb platform, where F4 opens the popup below the
// cell (as xwininfo sees the windows), xdotool types into its memo and drags its size grip, and
// Ctrl+Enter saves the text into the field. Skipped when those tools are missing.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "components/tests/x11_check.h"
#include "dbgrid/db_grid_kinds.h"
#include "dbgrid/tests/db_grid_fixture.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"

using x11check::ServerRect;

namespace {

const char* const kChildVariable = "LUMORA_BLOB_POPUP_X11_CHILD";

// Runs an xdotool command while the loop runs.
void Xdotool(const std::string& Command) {
    ASSERT_EQ(std::system(("timeout 60 xdotool " + Command + " >/dev/null 2>&1 &").c_str()), 0);
}

}  // namespace

TEST(DbBlobPopupOnX11, TheMemoPopupOpensBelowTakesTypedTextSizesAndSaves) {
    for (const char* tool : {"xvfb-run", "xwininfo", "xdotool"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    x11check::RunChildOnDisplay("DbBlobPopupX11", kChildVariable);
}

// Runs on the virtual display only.
struct DbBlobPopupX11 : GridFixture {};

TEST_F(DbBlobPopupX11, ChildOnTheDisplay) {
    if (!std::getenv(kChildVariable)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    table.Add<TMemoField>("Notes");
    Fill({{"a", 1}});
    auto* blob = Kind<TgxDBGridBlobColumn>("Notes");
    Bind();
    grid->GetItem(0)->SetFocused(true);
    grid->SetFocusedColumn(grid->AbsoluteToVisibleIndex(blob->GetIndex()));
    // No window manager runs: the form takes the X input focus itself.
    ASSERT_EQ(
        std::system(("timeout 60 xdotool windowfocus --sync " + x11check::WindowId(form) + " >/dev/null 2>&1").c_str()),
        0);
    grid->ShowEditor();
    auto* editor = dynamic_cast<TgxInplaceDBTreeListBlobEdit*>(grid->GetInplaceEditor());
    ASSERT_NE(editor, nullptr);
    uitest::ProcessEvents();
    Xdotool("key --delay 60 F4");
    ASSERT_TRUE(uitest::WaitUntil([&] { return editor->GetPopup() && editor->GetPopup()->IsPoppedUp(); }));
    TCustomgxBlobPopup* popup = editor->GetPopup();
    const TRect cell = ServerRect(editor), shown = ServerRect(popup);
    EXPECT_EQ(shown.Left, cell.Left);
    EXPECT_EQ(shown.Top, cell.Bottom);
    EXPECT_EQ(shown.Width(), 200);
    EXPECT_EQ(shown.Height(), 140);
    // Typed text reaches the memo.
    Xdotool("type --delay 60 hello");
    EXPECT_TRUE(uitest::WaitUntil([&] { return popup->GetText() == "hello"; })) << popup->GetText();
    // The grip in the bottom-right corner sizes the popup.
    const Integer gx = shown.Right - 10, gy = shown.Bottom - 10;
    Xdotool("mousemove --sync " + std::to_string(gx) + " " + std::to_string(gy) + " mousedown 1 mousemove --sync " +
            std::to_string(gx + 60) + " " + std::to_string(gy + 30) + " mouseup 1");
    EXPECT_TRUE(uitest::WaitUntil([&] { return popup->GetWidth() >= 250 && popup->GetHeight() >= 160; }))
        << popup->GetWidth() << " x " << popup->GetHeight();
    // Ctrl+Enter saves; the column keeps the new size.
    Xdotool("key --delay 60 ctrl+Return");
    EXPECT_TRUE(uitest::WaitUntil([&] { return !popup->IsPoppedUp(); }));
    EXPECT_EQ(table.T->FieldByName("Notes")->GetAsString(), "hello");
    EXPECT_EQ(blob->GetPopupWidth(), popup->GetWidth());
    grid->HideEditor();
    table.T->Cancel();
}
