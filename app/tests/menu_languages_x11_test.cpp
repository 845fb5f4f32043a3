// The menu bar in languages whose system font is taller than the classic bar (Japanese, Chinese,
// Korean with their fonts), on a real X server under openbox: the test program runs itself again
// on a virtual 1600-pixel screen in each such locale, where every top menu shows on the bar, none
// behind its extension button, and a click on its title (xdotool) opens it. A locale the system
// lacks, or one without a font for its language, is skipped (scripts/packages/languages.txt
// installs both).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/tests/program_x11.h"
#include "framework/menus.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"

namespace {

const char* const kMenuLanguagesChild = "LUMORA_MENU_LANGUAGES_X11_CHILD";

class MenuLanguagesX11 : public ProgramTest {};

// Whether the system has the locale and a font for its language.
bool HaveLocale(const std::string& Locale, const std::string& Language) {
    const std::string name = Locale.substr(0, Locale.find('.'));
    return testtools::RunTool("locale -a | grep -qix '" + name + ".utf-\\?8'").Status == 0 &&
           !testtools::RunTool("fc-list :lang=" + Language + " family").Output.empty();
}

}  // namespace

TEST(MenuLanguagesOnX11, EveryMenuShowsOnTheBarAndOpensInLanguagesWithTallerFonts) {
    for (const char* tool : {"xvfb-run", "xdotool", "xwininfo", "openbox", "locale", "fc-list"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    const struct {
        const char* Locale;
        const char* Language;
    } locales[] = {{"ja_JP.UTF-8", "ja"}, {"zh_CN.UTF-8", "zh-cn"}, {"ko_KR.UTF-8", "ko"}};
    int tried = 0;
    for (const auto& l : locales) {
        SCOPED_TRACE(l.Locale);
        if (!HaveLocale(l.Locale, l.Language)) continue;
        ++tried;
        x11check::RunChildOnDisplay("MenuLanguagesX11", kMenuLanguagesChild, true, "1600x1200x24",
                                    std::string("LANG=") + l.Locale + " LC_ALL=" + l.Locale + " LANGUAGE=");
    }
    if (tried == 0) GTEST_SKIP() << "none of the locales, or none of their fonts, is installed";
}

// Runs on the virtual display under openbox only.
TEST_F(MenuLanguagesX11, ChildOnTheDisplay) {
    if (!std::getenv(kMenuLanguagesChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    RunOnce();
    Store(MainSettingsKey, {{"TipsOnStart", "False"}, {"GetStarted", "False"}});
    Start();
    Settle();
    std::vector<TMenuItem*> items;
    TMenuItem* root = frmMain->GetMenu()->GetItems();
    for (int i = 0; i < root->GetCount(); ++i)
        if (root->GetItem(i)->GetVisible()) items.push_back(root->GetItem(i));
    ASSERT_GE(items.size(), 8u);
    const std::string window = x11check::TopLevelId(frmMain);
    for (TMenuItem* item : items) {
        const std::string caption = Trim(StripHotkey(item->GetCaption()));
        SCOPED_TRACE(caption);
        // On the bar, where the user sees it, and opened by a click on it (a menu of commands
        // that do not apply now, such as Multimedia without a sound or video, shows disabled).
        const TRect at = uitest::MenuBarItemRect(frmMain, caption);
        ASSERT_GT(at.Width(), 0) << "not on the bar";
        if (!item->GetEnabled()) continue;
        std::vector<uitest::TShownMenuItem> shown;
        bool opened = false;
        uitest::WhenMenuOpens([&] {
            shown = uitest::OpenMenuItems();
            opened = true;
        });
        ASSERT_TRUE(x11check::PointAt(window, [&] {
            return TPoint{at.Left + at.Width() / 2, at.Top + at.Height() / 2};
        }));
        x11check::XDoTool("click 1");
        EXPECT_TRUE(uitest::WaitUntil([&] { return opened; }, 15000)) << "no menu opened";
        uitest::WhenMenuOpens(nullptr);
        uitest::CloseMenus();
        EXPECT_FALSE(shown.empty());
    }
    Close();
}
