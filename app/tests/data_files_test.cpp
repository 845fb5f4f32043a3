// The program's own data files when the user protected them or they were damaged: a settings
// store, "descrip.dat" or thumbnail index made read-only keeps its content and its mode (sha256sum,
// stat) and the user is told the change cannot be saved there; a settings store that cannot be
// read is kept aside byte for byte and the user is told the settings were reset.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "app/tests/program_test.h"
#include "catalogue/descriptions.h"
#include "framework/testing/tool_run.h"

namespace {

using testtools::RunTool;

class DataFilesTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        for (const char* tool : {"sha256sum", "stat"})
            if (RunTool(std::string("command -v ") + tool + " >/dev/null").Status != 0)
                GTEST_SKIP() << tool << " is not installed";
    }
    // sha256sum's sum and stat's mode of a file.
    static std::string Seen(const std::string& Path) {
        return RunTool("sha256sum < '" + Path + "'; stat -c %a '" + Path + "'").Output;
    }
};

// Gives a file back its write permission however the test ends (the store is the test
// program's).
struct TWritableAgain {
    std::string Path;
    ~TWritableAgain() { chmod(Path.c_str(), 0600); }
};

}  // namespace

TEST_F(DataFilesTest, ReadOnlyDataFilesStayAsTheyAreAndTheUserIsTold) {
    RunOnce();
    const std::string store = RegistryFileName(HKEY_LOCAL_MACHINE);
    const std::string descriptions = data_ + "descrip.dat";
    const std::string index = cache_ + "Cache/~cche.idx";
    std::ofstream(index, std::ios::binary) << home_ << "kept.jpg\n";
    RegistryUnload();
    TWritableAgain again[] = {{store}, {descriptions}, {index}};
    for (const TWritableAgain& file : again) ASSERT_EQ(chmod(file.Path.c_str(), 0444), 0) << file.Path;
    const std::string seen[] = {Seen(store), Seen(descriptions), Seen(index)};

    dialogs_.Answer(mrOk);
    Start();
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests()[0].Text, "The thumbnail index, " + index +
                                               ", is read-only: new thumbnails will not be saved in the "
                                               "thumbnail cache.");
    // A description cannot be stored: the user is told.
    dialogs_.Answer(mrOk);
    EXPECT_FALSE(assigninidescription(home_ + "a.jpg", "the harbour"));
    ASSERT_EQ(dialogs_.Requests().size(), 2u);
    EXPECT_EQ(dialogs_.Requests()[1].Text,
              "An error was encounted whilst trying to save your description.  Lumora's data path may be located "
              "on a read-only drive.");
    // The settings cannot be written on close: the user is told, and the window closes.
    dialogs_.Answer(mrOk);
    Close();
    EXPECT_TRUE(quit_);
    ASSERT_EQ(dialogs_.Requests().size(), 3u);
    EXPECT_EQ(dialogs_.Requests()[2].Text, "Error encountered writing your settings to the registry!");
    FreeProgramForms();

    EXPECT_EQ(Seen(store), seen[0]);
    EXPECT_EQ(Seen(descriptions), seen[1]);
    EXPECT_EQ(Seen(index), seen[2]);
    EXPECT_NE(seen[0].find("\n444\n"), std::string::npos) << seen[0];
}

TEST_F(DataFilesTest, AnUnreadableSettingsStoreIsKeptAsideAndTheSettingsStartAfresh) {
    RunOnce();
    RegistryUnload();
    const std::string store = RegistryFileName(HKEY_LOCAL_MACHINE);
    std::string noise(4096, '\0');
    std::mt19937 random(7);
    for (char& c : noise) c = char(random());
    std::ofstream(store, std::ios::binary | std::ios::trunc) << noise;
    const std::string sum = RunTool("sha256sum < '" + store + "'").Output;

    dialogs_.Answer(mrOk);
    Start();
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests()[0].Text,
              "Your settings could not be read and have been reset to their defaults.  The unreadable settings file "
              "was kept as " +
                  store + ".bad.");
    EXPECT_TRUE(frmMain->FirstRun);
    Close();
    EXPECT_TRUE(quit_);
    EXPECT_EQ(RunTool("sha256sum < '" + store + ".bad'").Output, sum);
    EXPECT_EQ(Stored(MainSettingsKey, "Version"), "Lumora v5.001");
    std::remove((store + ".bad").c_str());
}
