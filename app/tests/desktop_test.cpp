/*
 * Tests the program's set-as-wallpaper path from end to end. A JPEG is loaded, a wallpaper menu
 * item is clicked, and the results are read back from the desktop registry key and from gsettings'
 * background schema. The fixture points the configuration home and the keyfile GSettings backend
 * at a folder of its own. It deletes the desktop key before and after each test. Two plain tests
 * check the table from style to values and which forms are left out of window cycling.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "app/desktop_rules.h"
#include "app/tests/program_test.h"
#include "components/tool_window.h"
#include "dialogs/open_directory.h"
#include "dialogs/overwrite.h"
#include "framework/file_url.h"
#include "framework/graphics.h"
#include "framework/menus.h"
#include "framework/testing/tool_run.h"
#include "imaging/formats/imago_io.h"

namespace {

// The program over a folder with a JPEG photo, its desktop settings (GSettings' key file and the
// user's configuration) in a folder of the test's own.
class DesktopTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // The folder name carries the process id. The entries added to env_ point the
        // configuration home and the GSettings backend at this folder.
        const std::string desk = dir_ + "desk-" + IntToStr(Integer(getpid())) + "/";
        ASSERT_TRUE(ForceDirectories(desk + "config"));
        env_.emplace_back("XDG_CONFIG_HOME", desk + "config");
        // The keyfile backend keeps settings in a file under the configuration home, so no session
        // settings daemon is needed.
        env_.emplace_back("GSETTINGS_BACKEND", "keyfile");
        folder_ = dir_ + "Pictures/";
        ASSERT_TRUE(ForceDirectories(folder_));
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetSize(64, 48);
        bitmap.GetCanvas()->GetBrush()->SetColor(clBlue);
        bitmap.GetCanvas()->FillRect(TRect(0, 0, 64, 48));
        // The 64x48 blue picture is saved as a JPEG. The tiled test later expects this same size
        // in the bitmap made from it.
        TImagoIO io(nullptr);
        io.SetAttachedBitmap(&bitmap);
        io.SaveToFile(folder_ + "photo.jpg");
        RunOnce();
        Store(MainSettingsKey, {{"ImageFormat", "*.jpg;#3#3#0#"}});
        // The key is cleared here and again in TearDown, so no test sees values another test
        // wrote.
        ClearDesktopKey();
    }
    void TearDown() override {
        ClearDesktopKey();
        ProgramTest::TearDown();
    }
    static void ClearDesktopKey() {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        reg.DeleteKey("\\Control Panel\\Desktop");
    }
    static std::string DesktopValue(const std::string& Name) {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        // The two sentinel strings let a failing assertion show whether the whole key or only the
        // value was absent.
        if (!reg.OpenKeyReadOnly("\\Control Panel\\Desktop")) return "(no key)";
        return reg.ValueExists(Name) ? reg.ReadString(Name) : "(missing)";
    }
    static std::string Background(const std::string& Key) {
        // gsettings prints values in its own syntax, so strings come back single-quoted. Only
        // trailing newlines are stripped, and stderr is merged so that an error message becomes
        // the compared text.
        std::string out = testtools::RunTool("gsettings get org.gnome.desktop.background " + Key + " 2>&1").Output;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    static bool HaveGSettings() {
        // A zero exit status means both the tool and the GNOME background schema are present.
        return testtools::RunTool("gsettings get org.gnome.desktop.background picture-options >/dev/null 2>&1")
                   .Status == 0;
    }
    void Wallpaper(const char* Item) {
        // Looks the item up by its component name and requires it to be visible, so a hidden menu
        // entry fails the test rather than being clicked.
        auto* item = dynamic_cast<TMenuItem*>(frmMain->FindComponent(Item));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->GetVisible());
        item->Click();
    }

    std::string folder_;
};

}  // namespace

// Style 7 is none of the three named styles and falls back to the centred values.
TEST(WallpaperRules, EachStyleWritesItsValues) {
    struct Case {
        Integer Style;
        TWallpaperValues Values;
    };
    const Case cases[] = {
        {wsTiled, {"1", "0", "wallpaper"}},
        {wsCentered, {"0", "0", "centered"}},
        {wsStretched, {"0", "2", "stretched"}},
        {7, {"0", "0", "centered"}},
    };
    for (const Case& c : cases) {
        const TWallpaperValues v = WallpaperValues(c.Style);
        // std::tie compares the three strings as one tuple, and the style streamed after it names
        // the failing case.
        EXPECT_EQ(std::tie(v.TileWallpaper, v.WallpaperStyle, v.PictureOptions),
                  std::tie(c.Values.TileWallpaper, c.Values.WallpaperStyle, c.Values.PictureOptions))
            << c.Style;
    }
}

// QuickTips and the getting-started dialog are skipped only when WithTools is false. The other
// listed classes are skipped either way, and a new window named frmNewWindow1 is never skipped.
TEST(FormCycling, ToolAndServiceFormsAndFloatingHostsAreSkipped) {
    struct Case {
        const char* Class;
        const char* Name;
        bool WithTools;
        bool Skipped;
    };
    const Case cases[] = {
        {"TdlgOpenDirectory", "dlgOpenDirectory", true, true},
        {"Tdlgwatchdirectory", "x", true, true},
        {"TdlgThumbSheet", "x", true, true},
        {"TdlgHTMLWizard", "x", true, true},
        {"TfrmMain", "frmMain", true, true},
        {"TFloatingWindowParent", "DockBarsFloatingWindowParent_0001abcd", true, true},
        {"TdlgQuickTips", "x", false, true},
        {"TdlgQuickTips", "x", true, false},
        {"Tdlggettingstarted_LM", "x", false, true},
        {"Tdlggettingstarted_LM", "x", true, false},
        {"TfrmNewWindow", "frmNewWindow1", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormSkippedInCycling(c.Class, c.Name, c.WithTools), c.Skipped) << c.Class << " " << c.WithTools;
}

TEST_F(DesktopTest, AFloatingBarsHostNeverTakesPartInCycling) {
    Start();
    auto* host = new TFloatingWindowParent(frmMain);
    // The floating host and the main form are in the no-show set with the flag true, and the
    // directory dialog with it false. A plain form named frmOther is not in it.
    EXPECT_TRUE(frmMain->FormInNoshow(host, true));
    EXPECT_TRUE(frmMain->FormInNoshow(frmMain, true));
    EXPECT_TRUE(frmMain->FormInNoshow(dlgOpenDirectory, false));
    auto* other = new TForm(frmMain);
    other->SetName("frmOther");
    EXPECT_FALSE(frmMain->FormInNoshow(other, false));
    // Both name lookups give an empty string for this path, which the test never creates.
    EXPECT_EQ(frmMain->getFileDriveDisplayName("/x/a.jpg"), "");
    EXPECT_EQ(frmMain->getFileVolumeName("/x/a.jpg"), "");
}

TEST_F(DesktopTest, ATiledJPEGBecomesABitmapInTheWindowsFolderAndTheDesktopsPicture) {
    if (!HaveGSettings()) GTEST_SKIP() << "gsettings or GNOME's schemas are not installed";
    StartListing(folder_);
    ASSERT_TRUE(frmMain->LoadFile(folder_ + "photo.jpg", lhDirect));
    // The wallpaper is a .bmp named after the photo in the windows folder, not the JPEG itself.
    const std::string target = IncludeTrailingPathDelimiter(frmMain->GetWindowsDir()) + "photo.bmp";
    Wallpaper("Tiled1");
    // The first click, made while no bitmap exists there yet, asks nothing.
    EXPECT_TRUE(dialogs_.Requests().empty());
    ASSERT_TRUE(FileExists(target));
    // identify reports the format and the size; 64x48 matches the picture SetUp wrote.
    EXPECT_EQ(testtools::RunTool("identify -format '%m %wx%h' '" + target + "' 2>/dev/null").Output, "BMP3 64x48");
    EXPECT_EQ(DesktopValue("Wallpaper"), target);
    EXPECT_EQ(DesktopValue("TileWallpaper"), "1");
    EXPECT_EQ(DesktopValue("WallpaperStyle"), "0");
    EXPECT_EQ(DesktopValue("WallpaperOriginX"), "0");
    EXPECT_EQ(DesktopValue("WallpaperOriginY"), "0");
    // picture-uri holds the bitmap's file URL, quoted the way gsettings prints strings.
    EXPECT_EQ(Background("picture-uri"), "'" + FileNameToURL(target) + "'");
    EXPECT_EQ(Background("picture-options"), "'wallpaper'");

    // The bitmap is there now: the overwrite question comes first. Overwriting it stretches.
    dialogs_.AnswerForm(mrYes);
    Wallpaper("Stretched1");
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests()[0].DialogClass, "TdlgOverwrite");
    EXPECT_EQ(DesktopValue("TileWallpaper"), "0");
    EXPECT_EQ(DesktopValue("WallpaperStyle"), "2");
    EXPECT_EQ(Background("picture-options"), "'stretched'");
    // Skipping it changes nothing.
    dialogs_.AnswerForm(mrNo);
    Wallpaper("Centered1");
    EXPECT_EQ(DesktopValue("WallpaperStyle"), "2");
    EXPECT_EQ(Background("picture-options"), "'stretched'");
    // No queued answer is left over, so the No was taken by the overwrite question and the centred
    // style was never written.
    EXPECT_EQ(dialogs_.Pending(), 0u);
}

TEST_F(DesktopTest, WithoutGSettingsTheWallpaperIsAnError) {
    StartListing(folder_);
    ASSERT_TRUE(frmMain->LoadFile(folder_ + "photo.jpg", lhDirect));
    const std::string empty = dir_ + "nothing/";
    ASSERT_TRUE(ForceDirectories(empty));
    // With PATH on an empty folder, the gsettings tool cannot be found, so setting the wallpaper
    // fails.
    env_.emplace_back("PATH", empty);
    dialogs_.Answer(mrOk);
    Wallpaper("Centered1");
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests()[0].Text, "Error encountered setting your file as wallpaper.");
    // Nothing is set without a current file.
    frmMain->clearcurrentfile();
    Wallpaper("Centered1");
    // The count is still one request: without a current file, the click shows no second error.
    EXPECT_EQ(dialogs_.Requests().size(), 1u);
}
