// The window as a user meets it on a real X server: the test program runs itself again on a
// virtual display (xvfb-run) with the xcb platform, where xdotool clicks a thumbnail and sizes
// the window before the program is closed and started again. Skipped when those tools are
// missing (scripts/packages/viewer.txt and components.txt install them).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "app/tests/program_test.h"
#include "catalogue/thumb_grid.h"
#include "components/shell_tree.h"
#include "components/tests/x11_check.h"
#include "framework/graphics.h"
#include "framework/std_controls.h"
#include "framework/system_metrics.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"
#include "imaging/formats/imago_io.h"

namespace {

const char* const kWindowChild = "LUMORA_WINDOW_X11_CHILD";

void WritePicture(const std::string& Name, TColor Colour) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(60, 40);
    bitmap.GetCanvas()->GetBrush()->SetColor(Colour);
    bitmap.GetCanvas()->FillRect(TRect(0, 0, 60, 40));
    TImagoIO io(nullptr);
    io.SetAttachedBitmap(&bitmap);
    io.SaveToFile(Name);
}

std::string WindowId(TWinControl* W) {
    char id[32];
    std::snprintf(id, sizeof id, "%llu", static_cast<unsigned long long>(uitest::NativeWindowId(W)));
    return id;
}

// The colour of the real screen's pixel at X, Y as ImageMagick reads it from Shot.
std::string ScreenPixelAt(const std::string& Shot, Integer X, Integer Y) {
    return testtools::RunTool("convert '" + Shot + "' -format '%[pixel:p{" + IntToStr(X) + "," + IntToStr(Y) +
                              "}]' info: 2>&1")
        .Output;
}

using x11check::XDoTool;

class WindowX11 : public ProgramTest {};

}  // namespace

TEST(WindowOnX11, AThumbnailClickLoadsItAndTheWindowComesBackAtItsSize) {
    for (const char* tool : {"xvfb-run", "xdotool", "xwininfo", "import", "convert"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    x11check::RunChildOnDisplay("WindowX11", kWindowChild);
}

// Runs on the virtual display (1024 x 768) only.
TEST_F(WindowX11, ChildOnTheDisplay) {
    if (!std::getenv(kWindowChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Pictures/";
    ASSERT_TRUE(ForceDirectories(folder));
    WritePicture(folder + "blue.png", clBlue);
    WritePicture(folder + "green.png", clGreen);
    WritePicture(folder + "red.png", clRed);
    RunOnce();
    Store(MainSettingsKey, {{"ImageFormat", "*.png;#3#3#0#"}, {"FileDisplayMode", "1"}});
    Start();
    Settle();
    frmMain->DirTree->SetPath(folder);
    frmMain->DirTreeClick(frmMain->DirTree);
    Settle();

    // A left click on a thumbnail shows its file.
    TgxThumbGrid2* thumbs = frmMain->ThumbGrid;
    ASSERT_TRUE(thumbs->GetVisible());
    Integer green = -1;
    for (Integer i = 0; i < thumbs->GetItemCount(); ++i)
        if (thumbs->ItemTexts(i).Name == "green.png") green = i;
    ASSERT_GE(green, 0);
    ASSERT_NE(frmMain->CurrentFile.FullName, folder + "green.png");
    const TRect cell = thumbs->CellRect(green % thumbs->GetColCount(), green / thumbs->GetColCount());
    const TPoint at = thumbs->ClientToScreen(TPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
    XDoTool("mousemove --sync " + IntToStr(at.X) + " " + IntToStr(at.Y) + " click 1");
    EXPECT_TRUE(uitest::WaitUntil([&] { return frmMain->CurrentFile.FullName == folder + "green.png"; }, 10000))
        << frmMain->CurrentFile.FullName;
    EXPECT_EQ(frmMain->GetCaption(), "Lumora - green.png");

    // Sized by the user to nearly the whole screen, closed, started again: the window's shown
    // part comes back at the same place and size. The menu bar spans the wider window: on the
    // screen, its row in the new part has the colour it has in the old.
    const std::string id = WindowId(frmMain);
    XDoTool("windowmove --sync " + id + " 0 0");
    const Integer oldWidth = frmMain->GetClientWidth();
    ASSERT_LT(oldWidth, 1000);
    XDoTool("windowsize --sync " + id + " 1020 740");
    ASSERT_TRUE(uitest::WaitUntil([&] { return frmMain->GetClientWidth() == 1020; }, 10000))
        << frmMain->GetClientWidth();
    const std::string shot = dir_ + "screen.png";
    const TPoint origin = frmMain->GetClientOrigin();
    const Integer bar = origin.Y - GetSystemMetrics(SM_CYMENU) / 2;
    std::string before, middle, end;
    // The X server draws what the program sent in its own time.
    EXPECT_TRUE(uitest::WaitUntil(
        [&] {
            if (testtools::RunTool("import -window root '" + shot + "' 2>&1").Status != 0) return false;
            before = ScreenPixelAt(shot, origin.X + oldWidth - 5, bar);
            middle = ScreenPixelAt(shot, origin.X + (oldWidth + 1020) / 2, bar);
            end = ScreenPixelAt(shot, origin.X + 1015, bar);
            return middle == before && end == before;
        },
        10000))
        << before << " " << middle << " " << end;
    Close();
    ASSERT_TRUE(quit_);
    Restart();
    Settle();
    const std::string info = testtools::RunTool("xwininfo -id " + WindowId(frmMain) + " 2>&1").Output;
    EXPECT_EQ(x11check::After(info, "Absolute upper-left X:"), "0") << info;
    EXPECT_EQ(x11check::After(info, "Absolute upper-left Y:"), "0") << info;
    EXPECT_EQ(x11check::After(info, "Width:"), "1020") << info;
    EXPECT_EQ(x11check::After(info, "Height:"), "740") << info;
}
