// Start-up and the floating tool windows as a user meets them on a real X server: the test
// program runs itself again on a virtual display (xvfb-run) with the xcb platform, where xprop,
// xwininfo and a screen capture tell what the server shows and xdotool clicks and types. The
// tool windows show with the main window and stay with it; the Description window takes the
// keyboard for its memo, and what is typed there is kept over a restart; the access password is
// asked before anything else shows. Skipped when those tools are missing
// (scripts/packages/viewer.txt and components.txt install them).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "app/tests/program_test.h"
#include "app/tests/program_x11.h"
#include "catalogue/thumb_grid.h"
#include "components/tests/x11_check.h"
#include "components/tool_window.h"
#include "components/toolbar.h"
#include "dbgrid/db_grid.h"
#include "dialogs/access_password.h"
#include "dialogs/getting_started.h"
#include "dialogs/input.h"
#include "dialogs/quick_tips.h"
#include "dialogs/splash.h"
#include "framework/edit_controls.h"
#include "framework/graphics.h"
#include "framework/std_controls.h"
#include "framework/system_metrics.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"
#include "imaging/formats/imago_io.h"
#include "imaging/img_view.h"

namespace {

const char* const kToolWindowsChild = "LUMORA_TOOL_WINDOWS_X11_CHILD";
const char* const kDescriptionChild = "LUMORA_DESCRIPTION_X11_CHILD";
const char* const kPasswordChild = "LUMORA_PASSWORD_X11_CHILD";

// Runs xdotool in the background: the program handles what it causes meanwhile.
void XDoToolInBackground(const std::string& Arguments) {
    ASSERT_EQ(std::system(("timeout 60 xdotool " + Arguments + " >/dev/null 2>&1 &").c_str()), 0) << Arguments;
}

bool WaitViewable(TWinControl* W, bool Shown) {
    return uitest::WaitUntil(
        [&] {
            uitest::ProcessEvents();
            return programx11::Viewable(W) == Shown;
        },
        10000);
}

std::string Property(TWinControl* W, const std::string& Name) {
    return testtools::RunTool("xprop -id " + x11check::WindowId(W) + " " + Name + " 2>&1").Output;
}
bool TakesInput(TWinControl* W) {
    return Property(W, "WM_HINTS").find("Client accepts input or input focus: True") != std::string::npos;
}

// The colour of the screen's pixel at P as ImageMagick reads it from a capture of the root
// window ("r,g,b"), and a colour written the same way.
std::string ScreenPixel(const std::string& Shot, TPoint P) {
    const std::string at = "p{" + IntToStr(P.X) + "," + IntToStr(P.Y) + "}";
    return testtools::RunTool("convert '" + Shot + "' -format '%[fx:round(255*" + at + ".r)],%[fx:round(255*" + at +
                              ".g)],%[fx:round(255*" + at + ".b)]' info: 2>&1")
        .Output;
}
std::string Srgb(TColor Colour) {
    const TColor c = ColorToRGB(Colour);
    return IntToStr(GetRValue(c)) + "," + IntToStr(GetGValue(c)) + "," + IntToStr(GetBValue(c));
}

class ToolWindowsX11 : public ProgramTest {
protected:
    // The X server shows the bar above the main window: the screen shows its caption strip
    // (right of the caption's text).
    void ExpectOnTop(TCustomToolWindowX* Bar) {
        const TRect r = x11check::ServerRect(Bar);
        const TPoint p{r.Left + r.Width() * 3 / 4,
                       r.Top + GetSystemMetrics(SM_CYSIZEFRAME) + GetSystemMetrics(SM_CYSMCAPTION) / 2};
        std::string pixel;
        EXPECT_TRUE(uitest::WaitUntil(
            [&] {
                uitest::ProcessEvents();
                if (testtools::RunTool("import -window root '" + dir_ + "screen.png' 2>&1").Status != 0) return false;
                pixel = ScreenPixel(dir_ + "screen.png", p);
                return pixel == Srgb(clActiveCaption) || pixel == Srgb(clInactiveCaption);
            },
            10000))
            << Bar->GetName() << " at " << p.X << "," << p.Y << ": " << pixel;
    }
};
class DescriptionX11 : public ProgramTest {};
class PasswordX11 : public ProgramTest {};

}  // namespace

TEST(ToolWindowsOnX11, TheyShowWithTheMainWindowStayAboveItAndComeBackAfterFullScreen) {
    for (const char* tool : {"xvfb-run", "xdotool", "xprop", "xwininfo", "import", "convert"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    x11check::RunChildOnDisplay("ToolWindowsX11", kToolWindowsChild);
}

// Runs on the virtual display (1024 x 768) only.
TEST_F(ToolWindowsX11, ChildOnTheDisplay) {
    if (!std::getenv(kToolWindowsChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Pictures/";
    ASSERT_TRUE(ForceDirectories(folder));
    for (const char* name : {"a.png", "b.png"}) programx11::WritePicture(folder + name, 60, 40, clRed);
    // A first start without the tips and the getting-started form, which would stand over the
    // window.
    Store(MainSettingsKey, {{"TipsOnStart", "False"}, {"GetStarted", "False"}});
    SetArgs({"lumora"});
    CreateProgramForms();
    std::vector<TCustomToolWindowX*> bars{frmMain->tbrDescription, frmMain->tbrquickmove};
    // The window's start-up steps run while it shows, before its window is on the screen: the
    // bars are not shown yet then.
    const TNotifyEvent show = frmMain->OnShow;
    std::vector<bool> shownEarly;
    frmMain->OnShow = [&](TObject* Sender) {
        show(Sender);
        ASSERT_FALSE(IsWindowVisible(frmMain));
        for (TCustomToolWindowX* bar : bars) shownEarly.push_back(IsWindowVisible(bar));
    };
    frmMain->Show();
    frmMain->OnShow = show;
    frmMain->Settings.WarningVisible[16] = false;
    frmMain->Settings.WarningVisible[4] = false;
    EXPECT_EQ(shownEarly, (std::vector<bool>{false, false}));
    Settle();
    frmMain->DirTree->SetPath(folder);
    frmMain->DirTreeClick(frmMain->DirTree);
    Settle();
    ASSERT_TRUE(frmMain->LoadFile(folder + "a.png", lhDirect));

    // Shown with the window, owned by it and above it.
    const std::string mainId = x11check::WindowId(frmMain);
    std::vector<TRect> places;
    for (TCustomToolWindowX* bar : bars) {
        ASSERT_TRUE(WaitViewable(bar, true)) << bar->GetName();
        EXPECT_NE(Property(bar, "WM_TRANSIENT_FOR").find(mainId), std::string::npos)
            << bar->GetName() << " " << Property(bar, "WM_TRANSIENT_FOR") << " " << mainId;
        places.push_back(x11check::ServerRect(bar));
        ExpectOnTop(bar);
    }

    // Minimised and restored with the window.
    frmMain->SetWindowState(wsMinimized);
    for (TCustomToolWindowX* bar : bars) EXPECT_TRUE(WaitViewable(bar, false)) << bar->GetName();
    frmMain->SetWindowState(wsNormal);
    for (TCustomToolWindowX* bar : bars) EXPECT_TRUE(WaitViewable(bar, true)) << bar->GetName();

    // F11 (full screen) and A (everything but the viewer) hide them; pressed again they bring
    // them back where they were, above the window.
    for (const char* key : {"F11", "a"}) {
        SCOPED_TRACE(key);
        frmMain->FileGrid->SetFocus();
        XDoToolInBackground("windowfocus --sync " + mainId + " key " + key);
        ASSERT_TRUE(uitest::WaitUntil([&] { return frmMain->FullScreen; }, 10000));
        for (TCustomToolWindowX* bar : bars) EXPECT_TRUE(WaitViewable(bar, false)) << bar->GetName();
        XDoToolInBackground("windowfocus --sync " + mainId + " key " + key);
        ASSERT_TRUE(uitest::WaitUntil([&] { return !frmMain->FullScreen; }, 10000));
        for (size_t i = 0; i < bars.size(); ++i) {
            ASSERT_TRUE(WaitViewable(bars[i], true)) << bars[i]->GetName();
            const TRect r = x11check::ServerRect(bars[i]);
            EXPECT_TRUE(r == places[i]) << bars[i]->GetName() << " at " << r.Left << "," << r.Top << " " << r.Width()
                                        << "x" << r.Height() << ", was " << places[i].Left << "," << places[i].Top;
            ExpectOnTop(bars[i]);
        }
    }
    Close();
}

TEST(DescriptionOnX11, ItsMemoTakesTheKeyboardAndWhatIsTypedThereIsKeptOverARestart) {
    for (const char* tool : {"xvfb-run", "xdotool", "xprop", "xwininfo", "python3"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    x11check::RunChildOnDisplay("DescriptionX11", kDescriptionChild);
}

// Runs on the virtual display only.
TEST_F(DescriptionX11, ChildOnTheDisplay) {
    if (!std::getenv(kDescriptionChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Pictures/";
    const std::string picture = folder + "a.png";
    ASSERT_TRUE(ForceDirectories(folder));
    programx11::WritePicture(picture, 60, 40, clRed);
    RunOnce();
    Store(MainSettingsKey, {{"ImageFormat", "*.png;#3#3#0#"}, {"TipsOnStart", "False"}, {"GetStarted", "False"}});
    StartListing(folder);
    ASSERT_TRUE(frmMain->LoadFile(picture, lhDirect));
    TCustomToolWindowX* bar = frmMain->tbrDescription;
    TMemo* memo = frmMain->memDescription;
    ASSERT_TRUE(WaitViewable(bar, true));
    EXPECT_FALSE(TakesInput(bar));

    // A click in the memo gives the window the keyboard; typing goes into the memo.
    x11check::Click(memo);
    ASSERT_TRUE(uitest::WaitUntil([&] { return GetFocus() == memo; }, 10000));
    EXPECT_TRUE(uitest::WaitUntil([&] { return TakesInput(bar); }, 10000)) << Property(bar, "WM_HINTS");
    XDoToolInBackground("type --delay 40 'A red square'");
    ASSERT_TRUE(uitest::WaitUntil([&] { return memo->GetText() == "A red square"; }, 10000)) << memo->GetText();

    // A click in the main window takes the keyboard back there.
    x11check::Click(frmMain->FileGrid);
    ASSERT_TRUE(uitest::WaitUntil([&] { return GetActiveWindow() == frmMain; }, 10000));
    EXPECT_TRUE(uitest::WaitUntil([&] { return !TakesInput(bar); }, 10000)) << Property(bar, "WM_HINTS");
    // The window's own keys work again.
    EXPECT_TRUE(frmMain->GetKeyPreview());
    EXPECT_TRUE(frmMain->State.NoDialogOpen);

    // Closed by its command (Alt+F4) while the file is still shown: the description is on disk.
    XDoToolInBackground("windowfocus --sync " + x11check::WindowId(frmMain) + " key alt+F4");
    ASSERT_TRUE(uitest::WaitUntil([&] { return quit_; }, 10000));
    const std::string stored =
        testtools::RunTool(
            "python3 -c \"import configparser, sys; c = configparser.ConfigParser(interpolation=None, "
            "delimiters=('=',)); c.optionxform = str; c.read(sys.argv[1]); "
            "print(c['Descriptions'][sys.argv[2]])\" '" +
            frmMain->DescriptionsFile + "' '" + picture + "' 2>&1")
            .Output;
    // The store's line holds the lines of the description as comma text between ">" and "<".
    EXPECT_EQ(stored, ">\"A red square\"<\n");

    // Started again, the file shows its description.
    Restart();
    Settle();
    frmMain->DirTree->SetPath(folder);
    frmMain->DirTreeClick(frmMain->DirTree);
    Settle();
    ASSERT_TRUE(frmMain->LoadFile(picture, lhDirect));
    EXPECT_EQ(Trim(frmMain->memDescription->GetText()), "A red square");
}

TEST(PasswordOnX11, ThePasswordIsAskedBeforeAnythingElseShows) {
    for (const char* tool : {"xvfb-run", "xdotool", "xwininfo"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    x11check::RunChildOnDisplay("PasswordX11", kPasswordChild);
}

// Runs on the virtual display only.
TEST_F(PasswordX11, ChildOnTheDisplay) {
    if (!std::getenv(kPasswordChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    RunOnce();
    Store(MainSettingsKey, {{"TwainHandle", IntToStr(calcaccesspw("Open Sesame"))}});
    // The prompt is shown alone; the password is typed into it on the screen.
    std::vector<std::string> shownWithPrompt;
    bool promptViewable = false;
    dialogs_.AnswerForm(mrOk, [&](TCustomForm* Form) {
        auto* prompt = dynamic_cast<TdlgInput*>(Form);
        ASSERT_NE(prompt, nullptr);
        promptViewable = WaitViewable(prompt, true);
        for (int i = 0; i < Screen->GetCustomFormCount(); ++i) {
            TCustomForm* f = Screen->GetCustomForm(i);
            if (f != prompt && IsWindowVisible(f)) shownWithPrompt.push_back(f->ClassName());
        }
        for (TCustomToolWindowX* bar : {frmMain->tbrDescription, frmMain->tbrquickmove})
            if (IsWindowVisible(bar)) shownWithPrompt.push_back(bar->GetName());
        XDoToolInBackground("windowfocus --sync " + x11check::WindowId(prompt) + " type --delay 40 'Open Sesame'");
        ASSERT_TRUE(uitest::WaitUntil([&] { return prompt->edtvalue->GetText() == "Open Sesame"; }, 10000))
            << prompt->edtvalue->GetText();
    });
    SetArgs({"lumora"});
    CreateProgramForms();
    EXPECT_FALSE(dlgSplash_LM && IsWindowVisible(dlgSplash_LM));
    frmMain->Show();
    frmMain->Settings.WarningVisible[16] = false;
    frmMain->Settings.WarningVisible[4] = false;
    EXPECT_TRUE(promptViewable);
    EXPECT_EQ(shownWithPrompt, std::vector<std::string>{});
    ASSERT_FALSE(frmMain->StartupIncomplete);

    // Then the tip of the day and the getting-started form show, usable: a click on the Close
    // button of each closes it, and the main window then has the keyboard.
    auto find = [](const std::string& Name) -> TCustomForm* {
        for (int i = 0; i < Screen->GetCustomFormCount(); ++i)
            if (Screen->GetCustomForm(i)->ClassName() == Name) return Screen->GetCustomForm(i);
        return nullptr;
    };
    for (const char* name : {"TdlgQuickTips", "Tdlggettingstarted_LM"}) {
        TCustomForm* form = find(name);
        ASSERT_NE(form, nullptr) << name;
        EXPECT_TRUE(WaitViewable(form, true)) << name;
        EXPECT_TRUE(form->GetEnabled()) << name;
    }
    const std::pair<const char*, const char*> closes[] = {{"TdlgQuickTips", "BitBtn1"},
                                                          {"Tdlggettingstarted_LM", "btnClose"}};
    for (const auto& close : closes) {
        const char* name = close.first;
        const char* closeName = close.second;
        SCOPED_TRACE(name);
        TCustomForm* form = find(name);
        ASSERT_NE(form, nullptr);
        auto* button = dynamic_cast<TControl*>(form->FindComponent(closeName));
        ASSERT_NE(button, nullptr);
        const std::string formId = x11check::WindowId(form);
        // Clicked once the user sees it: the tip comes to the front on an idle turn.
        x11check::Click(button);
        // The program's own loop runs meanwhile, its idle turns included.
        EXPECT_TRUE(uitest::WaitUntil(
            [&] {
                uitest::IdleTurns(1);
                return !find(name);
            },
            10000));
        EXPECT_EQ(testtools::RunTool("xwininfo -id " + formId + " 2>&1").Output.find("IsViewable"), std::string::npos);
    }
    // (xdotool names the window with the input focus by its decimal id.)
    const std::string mainDecimal = std::to_string(uitest::NativeWindowId(frmMain));
    std::string focused;
    EXPECT_TRUE(uitest::WaitUntil(
        [&] {
            uitest::IdleTurns(1);
            focused = Trim(testtools::RunTool("xdotool getwindowfocus 2>&1").Output);
            return GetActiveWindow() == frmMain && focused == mainDecimal;
        },
        10000))
        << "focus on " << focused << ", the main window is " << mainDecimal;
}

namespace {
const char* const kPlacesChild = "LUMORA_TOOL_WINDOW_PLACES_X11_CHILD";

bool Meet(const TRect& A, const TRect& B) {
    return std::max(A.Left, B.Left) < std::min(A.Right, B.Right) &&
           std::max(A.Top, B.Top) < std::min(A.Bottom, B.Bottom);
}
std::string Text(const TRect& R) {
    return IntToStr(R.Left) + "," + IntToStr(R.Top) + " " + IntToStr(R.Width()) + "x" + IntToStr(R.Height());
}

class ToolWindowPlacesX11 : public ProgramTest {
protected:
    // A start listing Folder with the stored settings and Settings, the window shown as they say
    // (maximized when LMax is "True") and the tool windows on the screen.
    void StartWith(const std::string& Folder, const std::vector<std::pair<std::string, std::string>>& Settings) {
        Store(MainSettingsKey, Settings);
        StartListing(Folder);
        ASSERT_TRUE(frmMain->LoadFile(Folder + "a.png", lhDirect));
        if (frmMain->Settings.LMax) {
            ASSERT_TRUE(uitest::WaitUntil([] { return frmMain->GetWidth() >= Screen->GetWidth(); }, 10000));
        }
        for (TCustomToolWindowX* bar : Bars()) ASSERT_TRUE(WaitViewable(bar, true)) << bar->GetName();
    }
    static std::vector<TCustomToolWindowX*> Bars() { return {frmMain->tbrDescription, frmMain->tbrquickmove}; }
    // What the user looks at: the folder tree, the file list and the photo, where the window has
    // them now; no tool window stands over any of them.
    static void ExpectNoneOverWhatTheUserLooksAt() {
        std::vector<TRect> busy;
        for (TControl* c : std::initializer_list<TControl*>{frmMain->DirTree, frmMain->FileGrid, frmMain->ThumbGrid,
                                                            frmMain->imgimage})
            if (c->GetVisible() && c->GetParent()->GetVisible()) {
                const TPoint p = c->ClientToScreen({0, 0});
                busy.push_back(Bounds(p.X, p.Y, c->GetWidth(), c->GetHeight()));
            }
        ASSERT_GE(busy.size(), 3u);
        for (TCustomToolWindowX* bar : Bars()) {
            const TRect r = x11check::ServerRect(bar);
            for (const TRect& b : busy)
                EXPECT_FALSE(Meet(r, b)) << bar->GetName() << " at " << Text(r) << " over " << Text(b);
        }
    }
    void CloseAndFree() {
        Close();
        ASSERT_TRUE(quit_);
        FreeProgramForms();
    }
};
}  // namespace

TEST(ToolWindowPlacesOnX11, TheyStartBesideTheWindowElseDockedHidingNeitherFoldersFilesNorPhoto) {
    for (const char* tool : {"xvfb-run", "xwininfo"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    x11check::RunChildOnDisplay("ToolWindowPlacesX11", kPlacesChild, true);
}

// Runs on the virtual display (1024 x 768) under openbox only.
TEST_F(ToolWindowPlacesX11, ChildOnTheDisplay) {
    if (!std::getenv(kPlacesChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Pictures/";
    ASSERT_TRUE(ForceDirectories(folder));
    programx11::WritePicture(folder + "a.png", 60, 40, clRed);
    const std::vector<std::pair<std::string, std::string>> common{
        {"ImageFormat", "*.png;#3#3#0#"}, {"TipsOnStart", "False"}, {"GetStarted", "False"}};
    // A first start each time, in the window's first size and maximized.
    for (const bool maximized : {false, true}) {
        SCOPED_TRACE(maximized ? "maximized" : "first size");
        ClearStore();
        auto settings = common;
        settings.emplace_back("LMax", maximized ? "True" : "False");
        StartWith(folder, settings);
        ExpectNoneOverWhatTheUserLooksAt();
        // The screen has room beside the window in its first size for both; the maximized window
        // has no part that shows none of them, so they start docked beside the photo.
        const TRect window = x11check::ServerRect(frmMain);
        for (TCustomToolWindowX* bar : Bars()) {
            const TRect r = x11check::ServerRect(bar);
            EXPECT_EQ(bar->GetDocked(), maximized) << bar->GetName();
            if (!maximized) {
                EXPECT_FALSE(Meet(r, window)) << bar->GetName() << " at " << Text(r) << " over " << Text(window);
            }
        }
        CloseAndFree();
    }

    // The places kept from the last run: taken again where they leave everything free, placed
    // again where the window now stands over them (it moved, or comes back maximized).
    ClearStore();
    auto settings = common;
    settings.emplace_back("LMax", "False");
    StartWith(folder, settings);
    std::vector<TRect> first;
    for (TCustomToolWindowX* bar : Bars()) first.push_back(x11check::ServerRect(bar));
    const TRect window = x11check::ServerRect(frmMain);
    CloseAndFree();
    {
        SCOPED_TRACE("started again");
        StartWith(folder, settings);
        for (size_t i = 0; i < Bars().size(); ++i) {
            const TRect r = x11check::ServerRect(Bars()[i]);
            EXPECT_TRUE(r == first[i]) << Bars()[i]->GetName() << " at " << Text(r) << ", was " << Text(first[i]);
        }
        CloseAndFree();
    }
    {
        SCOPED_TRACE("the window moved over them");
        settings.emplace_back("QLLeft", IntToStr(std::max<Integer>(0, Screen->GetWidth() - window.Width())));
        StartWith(folder, settings);
        ExpectNoneOverWhatTheUserLooksAt();
        CloseAndFree();
    }
    {
        SCOPED_TRACE("the window maximized");
        settings.emplace_back("LMax", "True");
        StartWith(folder, settings);
        ExpectNoneOverWhatTheUserLooksAt();
        CloseAndFree();
    }
}
