// A link in the HTML panel clicked with a real pointer: the test program runs itself again on a
// virtual X display (xvfb-run) with the xcb platform, and xdotool clicks a link to a script with
// its run bit. The script is shown as text in the panel and never runs. Skipped when those tools
// are missing (scripts/packages/components.txt).

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "components/show_html.h"
#include "components/tests/x11_check.h"
#include "framework/forms.h"
#include "framework/html_view.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"
#include "framework/testing/ui_test.h"

namespace {

namespace fs = std::filesystem;

const char* const kHtmlChild = "LUMORA_HTML_X11_CHILD";

}  // namespace

TEST(ShowHtmlOnX11, ARealClickOnALinkToAScriptShowsItAndNeverRunsIt) {
    for (const char* tool : {"xvfb-run", "xdotool", "xwininfo"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    x11check::RunChildOnDisplay("ShowHtmlOnX11", kHtmlChild);
}

// Runs on the virtual display only.
TEST(ShowHtmlOnX11, ChildOnTheDisplay) {
    if (!std::getenv(kHtmlChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    uitest::Start();
    const std::string dir = fs::temp_directory_path().string() + "/lumora-html-x11-" + std::to_string(getpid()) + "/";
    fs::create_directories(dir);
    const std::string mark = dir + "ran", script = dir + "run.sh";
    std::ofstream(script) << "#!/bin/sh\necho ran > '" << mark << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    // The link fills the top of the page.
    std::ofstream(dir + "page.html") << "<html><body style=\"margin:0\"><p style=\"font-size:48px;margin:0\">"
                                        "<a href=\"run.sh\">RUN&nbsp;THE&nbsp;SCRIPT</a></p></body></html>";

    auto* form = new TForm(nullptr);
    form->SetCaption("Page");
    form->SetBounds(50, 50, 600, 300);
    auto* panel = new TShowHTML(form);
    panel->SetParent(form);
    panel->SetAlign(alClient);
    uitest::ShowForm(form);
    ASSERT_TRUE(panel->Navigate(dir + "page.html"));
    THtmlView* view = panel->GetBrowser();
    ASSERT_TRUE(uitest::WaitUntil([&] { return IsWindowVisible(form) && IsWindowVisible(view); }));
    x11check::ServerRect(view);

    const TPoint link = view->ClientToScreen({30, 25});
    testtools::RunTool("xdotool mousemove " + std::to_string(link.X) + " " + std::to_string(link.Y) + " click 1 2>&1");
    EXPECT_TRUE(uitest::WaitUntil([&] { return view->GetDocumentFile() == script; }))
        << "shown: " << view->GetDocumentFile();
    EXPECT_NE(view->GetDocumentText().find("echo ran"), std::string::npos);
    EXPECT_FALSE(fs::exists(mark));
    form->Free();
    fs::remove_all(dir);
}
