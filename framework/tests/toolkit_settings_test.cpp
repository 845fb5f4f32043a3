// What the toolkit keeps of its own is the user's alone: the file dialog's history of folders,
// written by a real file dialog in a test program run again in a home folder of its own (mode
// 0755, the usual file mode mask 022), is a file of mode 0600 in a folder of 0700 beside the
// settings store, not the shared configuration folder's "QtProject.conf"; stat reads the modes,
// and another user (runuser) cannot read any file the run left in the home folder.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/dialogs.h"
#include "framework/file_utils.h"
#include "framework/testing/child_run.h"
#include "framework/testing/other_user.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"
#include "framework/testing/ui_test.h"
#include "framework/tests/scratch_folder.h"

namespace {

const char* const kChildHome = "LUMORA_TOOLKIT_SETTINGS_HOME";

class ToolkitSettings : public ScratchFolderTest {};

TEST_F(ToolkitSettings, TheFileDialogsHistoryIsTheUsersAlone) {
    if (testtools::RunTool("command -v stat >/dev/null").Status != 0) GTEST_SKIP() << "stat is not installed";
    const std::string home = dir_ + "home";
    ASSERT_TRUE(ForceDirectories(home + "/Pictures"));
    ASSERT_EQ(chmod(home.c_str(), 0755), 0);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const testtools::TToolRun run = testtools::RunTool(std::string(kChildHome) + "='" + home + "' '" + self +
                                                       "' --gtest_filter='ToolkitSettingsChild.*' 2>&1");
    ASSERT_TRUE(childrun::Ran(run.Status, run.Output, 1));

    const std::string settings = home + "/.config/Qorvex/QtProject.conf";
    std::ifstream in(settings);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("[FileDialog]"), std::string::npos) << text.str();
    EXPECT_FALSE(FileExists(home + "/.config/QtProject.conf"));
    // Every file the run wrote: the owner's alone, in a folder closed to others.
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const std::string file = entry.path().string();
        EXPECT_EQ(testtools::ModeOf(file), "600") << file;
        EXPECT_EQ(testtools::ModeOf(entry.path().parent_path().string()), "700") << file;
        if (otheruser::CanAskAnotherUser()) {
            EXPECT_FALSE(otheruser::CanRead(file, home)) << file;
        }
    }
    EXPECT_GT(files, 0);
    if (!otheruser::CanAskAnotherUser()) GTEST_SKIP() << otheruser::WhyNoOtherUser();
}

// Runs in the test program started again by the test above.
TEST(ToolkitSettingsChild, OpensAndClosesARealFileDialog) {
    const char* home = std::getenv(kChildHome);
    if (!home) LUMORA_CHILD_CASE_ONLY() << "runs inside ToolkitSettings";
    // As a user's session has it: the folders where they are by default, the usual mask.
    umask(022);
    setenv("HOME", home, 1);
    for (const char* name : {"LUMORA_REGISTRY_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        unsetenv(name);
    uitest::Start();
    auto* owner = new TComponent(nullptr);
    auto* dialog = new TOpenDialog(owner);
    dialog->SetInitialDir(std::string(home) + "/Pictures");
    uitest::WhenDialogOpens([] { uitest::CancelDialog(); });
    EXPECT_FALSE(dialog->Execute());
    owner->Free();
}

}  // namespace
