// Font faces: a face that is installed is drawn in itself, even when it has a stand-in for
// systems without it. The check runs in a copy of this program whose font configuration has
// "Liberation Mono" installed under the name "Verdana" (whose stand-in is a proportional face):
// "Verdana" must then draw every character as wide as the others.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "framework/file_utils.h"
#include "framework/graphics.h"
#include "framework/testing/child_run.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"

namespace {

const char* const kChildVariable = "LUMORA_FONT_SUBSTITUTION_CHILD";

}  // namespace

TEST(FontSubstitution, AnInstalledFaceIsDrawnAsItself) {
    const std::string fonts = "/usr/share/fonts/truetype/";
    if (!FileExists(fonts + "liberation/LiberationMono-Regular.ttf") || !FileExists(fonts + "dejavu/DejaVuSans.ttf"))
        GTEST_SKIP() << "the Liberation and DejaVu fonts are not installed";
    const std::string dir = GetTempPath() + "fonts-" + std::to_string(getpid()) + "/";
    ASSERT_TRUE(ForceDirectories(dir + "cache"));
    std::ofstream(dir + "fonts.conf")
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
        << "  <dir>" << fonts << "liberation</dir>\n  <dir>" << fonts << "dejavu</dir>\n"
        << "  <cachedir>" << dir << "cache</cachedir>\n"
        << "  <match target=\"scan\"><test name=\"family\"><string>Liberation Mono</string></test>"
        << "<edit name=\"family\" mode=\"assign_replace\"><string>Verdana</string></edit></match>\n"
        << "</fontconfig>\n";
    const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
    const testtools::TToolRun run = testtools::RunTool("env FONTCONFIG_FILE=" + dir + "fonts.conf " + kChildVariable +
                                                       "=1 " + self + " --gtest_filter='FontSubstitution.Child*' 2>&1");
    testtools::RunTool("rm -rf '" + dir + "'");
    EXPECT_TRUE(childrun::Ran(run.Status, run.Output, 1));
}

TEST(FontSubstitution, ChildDrawsVerdanaAsInstalled) {
    if (!std::getenv(kChildVariable)) LUMORA_CHILD_CASE_ONLY() << "runs inside the font substitution check";
    TBitmap bitmap;
    bitmap.SetWidth(10);
    bitmap.SetHeight(10);
    TCanvas* canvas = bitmap.GetCanvas();
    canvas->GetFont()->SetSize(20);
    canvas->GetFont()->SetName("Verdana");
    EXPECT_EQ(canvas->TextWidth("iiiiiiii"), canvas->TextWidth("WWWWWWWW")) << "Verdana is the installed face";
    canvas->GetFont()->SetName("Liberation Sans");
    EXPECT_LT(canvas->TextWidth("iiiiiiii"), canvas->TextWidth("WWWWWWWW"));
}
