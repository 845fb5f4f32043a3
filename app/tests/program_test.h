#pragma once
// A fixture that starts and closes the program as its entry does, on a private settings store,
// program folder and user folders, with every dialog answered from a script.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/app_paths.h"
#include "app/main_window.h"
#include "app/program.h"
#include "catalogue/file_list.h"
#include "catalogue/formats_dialog.h"
#include "catalogue/lm_types.h"
#include "catalogue/temp_db.h"
#include "components/shell_tree.h"
#include "dbgrid/db_grid.h"
#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/list_controls.h"
#include "framework/messages.h"
#include "framework/registry.h"
#include "framework/string_list.h"
#include "framework/sysutils.h"
#include "framework/testing/tool_run.h"
#include "framework/testing/ui_test.h"
#include "framework/tests/scratch_folder.h"
#include "framework/timer.h"
#include "platform/tests/scoped_env.h"

inline std::string ReadFile(const std::string& Name) {
    std::ifstream in(Name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The store's HKEY_LOCAL_MACHINE file as it is on disk now.
inline std::string StoreSnapshot() {
    RegistryFlush();
    return ReadFile(RegistryFileName(HKEY_LOCAL_MACHINE));
}

// The close's message when the data folder's lists could not be saved, each for Cause: one
// paragraph a list, naming it and its file.
inline std::string ListsNotSaved(const std::string& DataFolder, const std::string& Cause,
                                 const std::vector<std::string>& Files = {"favdir.txt", "dirs.lst", "bkmks.lst",
                                                                          "recent.lst"}) {
    const std::vector<std::pair<std::string, std::string>> lists = {{"favdir.txt", "Favourite Directory list"},
                                                                    {"dirs.lst", "Recent Destination Directory list"},
                                                                    {"bkmks.lst", "list of Bookmark files"},
                                                                    {"recent.lst", "Re-open list"}};
    std::string text;
    for (const auto& [file, title] : lists) {
        if (std::find(Files.begin(), Files.end(), file) == Files.end()) continue;
        text += (text.empty() ? "" : "\n\n") + std::string("Error encountered saving your ") + title + ".  The file, " +
                DataFolder + file + ", could not be saved.  " + Cause;
    }
    return text;
}

class ProgramTest : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        uitest::Start();
        program_ = dir_ + "program/";
        home_ = dir_ + "home/";
        data_ = dir_ + "xdg/Lumora/";
        cache_ = dir_ + "cache/Lumora/";
        ASSERT_TRUE(ForceDirectories(program_));
        ASSERT_TRUE(ForceDirectories(home_));
        ASSERT_TRUE(ForceDirectories(data_));
        ASSERT_TRUE(ForceDirectories(dir_ + "tmp/"));
        // With the tips file beside the program a first run asks nothing.
        TStringList tips;
        tips.Add("[Tips]");
        tips.Add("Number=0");
        tips.SaveToFile(program_ + "lmtips.ini");
        // The known-format list the build puts beside the program.
        const char* source = std::getenv("LUMORA_TEST_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        ASSERT_TRUE(CopyFileVerified(std::string(source) + "/catalogue/fmt.res", program_ + "fmt.res"));
        env_.emplace_back("HOME", home_);
        env_.emplace_back("XDG_DATA_HOME", dir_ + "xdg");
        env_.emplace_back("XDG_CACHE_HOME", dir_ + "cache");
        env_.emplace_back("TMPDIR", dir_ + "tmp");
        SetAppProgramFolder(program_);
        // Each start is a first run: the desktop's questions of a first run are asked only by the
        // tests about them.
        FormatServices().OfferDesktopSetup = false;
        for (int i = 0; i <= ParamCount(); ++i) savedArgs_.push_back(ParamStr(i));
        ClearStore();
        dialogs_.OnUnexpected = [](const TDialogRequest& r) { ADD_FAILURE() << "unexpected dialog: " << r.Text; };
        Application->OnMessage = [this](TMsg& Msg, bool& Handled) {
            if (Msg.message == WM_QUIT) {
                quit_ = true;
                Handled = true;
            }
        };
    }

    void TearDown() override {
        FreeProgramForms();
        Application->OnMessage = nullptr;
        SetAppProgramFolder("");
        FormatServices().OfferDesktopSetup = true;
        ClearStore();
        SetArgs(savedArgs_);
        chmod(program_.c_str(), 0755);
        env_.clear();
        ScratchFolderTest::TearDown();
    }

    static void ClearStore() {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        reg.DeleteKey(MainSettingsKey);
    }

    static void SetArgs(const std::vector<std::string>& Args) {
        std::vector<const char*> argv;
        for (const std::string& a : Args) argv.push_back(a.c_str());
        SetCommandLine(static_cast<int>(argv.size()), argv.data());
    }

    // Stores values under a key of the program's store.
    static void Store(const std::string& Key, const std::vector<std::pair<std::string, std::string>>& Values) {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(Key, true));
        for (auto& [name, value] : Values) reg.WriteString(name, value);
    }
    // Stores format records that show pictures of ImageMasks ("*.png;*.gif;") and, unless
    // TextMasks is empty, text files of TextMasks, every other kind off; then More (which may
    // set a kind again, or other settings).
    static void StoreFormats(const std::string& ImageMasks, const std::string& TextMasks = "",
                             const std::vector<std::pair<std::string, std::string>>& More = {}) {
        std::vector<std::pair<std::string, std::string>> values = {
            {"ImageFormat", ImageMasks + "#3#3#0#"},
            {"TextFormat", TextMasks.empty() ? "-#0#0#0#" : TextMasks + "#3#3#0#"},
            {"SoundFormat", "-#0#0#0#"},
            {"VideoFormat", "-#0#0#0#"},
            {"OfficeFormat", "-#0#0#0#"},
            {"CustomFormat", "-#0#0#0#"},
            {"OtherFormat", "-#0#0#0#"}};
        values.insert(values.end(), More.begin(), More.end());
        Store(MainSettingsKey, values);
    }
    static std::string Stored(const std::string& Key, const std::string& Name) {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (!reg.OpenKeyReadOnly(Key)) return "(no key)";
        return reg.ValueExists(Name) ? reg.ReadString(Name) : "(missing)";
    }
    static bool KeyExists(const std::string& Key) {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        return reg.KeyExists(Key);
    }

    // Starts the program as its entry does, up to the main window's first show.
    void Start(std::vector<std::string> Args = {}) {
        Args.insert(Args.begin(), "lumora");
        SetArgs(Args);
        quit_ = false;
        CreateProgramForms();
        ASSERT_NE(frmMain, nullptr);
        // The lists are written when a test calls the save timer's handler
        // (frmMain->SaveChangedKeptLists), never by the real timer between its steps.
        frmMain->KeptListTimer->OnTimer = nullptr;
        frmMain->Show();
        // A file of the kind "other" defers warning 16: the tests meet only the warnings they ask
        // for. (The settings are read on the first show.)
        frmMain->Settings.WarningVisible[16] = false;
        // A press in the file list shows the drag hint once in forty.
        frmMain->Settings.WarningVisible[4] = false;
        uitest::ProcessEvents();
    }
    // Starts the program and lists Folder, as a click on it in the folder tree does.
    void StartListing(const std::string& Folder) {
        Start();
        Settle();
        frmMain->DirTree->SetPath(Folder);
        frmMain->DirTreeClick(frmMain->DirTree);
        Turn();
        Settle();
    }
    // Closes the main window the way the user does.
    void Close() {
        frmMain->Close();
        uitest::ProcessEvents();
    }
    void Restart(std::vector<std::string> Args = {}) {
        FreeProgramForms();
        Start(std::move(Args));
    }
    // One idle turn; answers Done.
    static bool Turn() {
        bool done = true;
        frmMain->doidle(frmMain, done);
        return done;
    }
    // Idle turns until the window has nothing left to do.
    static void Settle() {
        for (int i = 0; i < 10 && !Turn(); ++i) {}
        ASSERT_TRUE(Turn());
    }

    // The names of the rows the file list shows, sorted.
    static std::vector<std::string> ListedNames() {
        std::vector<std::string> names;
        TLMFileList2* list = frmMain->GridControl;
        for (Integer i = 0, n = list->PrepareAllList(); i < n; ++i) {
            TFileRecord rec;
            list->GetListFileRecord(i, rec);
            names.push_back(rec.Name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Runs the real program once, unattended (LUMORA_QUIT_WHEN_READY: every dialog answered by
    // its default button and printed to standard error), on this test's settings store and user
    // folders, started in the home folder with Args (each quoted by the caller) and the settings
    // More ("NAME='value' ...") in its environment; answers how it ended and what it printed. Its
    // runtime folder is a private one of its own unless More names another, so it never hands
    // over to a copy of the test's own.
    testtools::TToolRun RunRealProgram(const std::string& Args, const std::string& More = "") {
        const std::string runtime = dir_ + "runtime-of-real-program";
        ForceDirectories(runtime);
        chmod(runtime.c_str(), 0700);
        RegistryFlush();
        return testtools::RunTool("cd '" + home_ + "' && env XDG_RUNTIME_DIR='" + runtime + "' LSAN_OPTIONS=suppressions='" +
                                  std::getenv("LUMORA_TEST_SOURCE_DIR") +
                                  "/.ci/lsan.supp' QT_QPA_PLATFORM=offscreen LUMORA_QUIT_WHEN_READY=1 " + More + " '" +
                                  LUMORA_PROGRAM_DIR + "/lumora' " + Args + " 2>&1");
    }

    // A first run closed cleanly: the store then holds every setting.
    void RunOnce() {
        Start();
        Close();
        ASSERT_TRUE(quit_);
        FreeProgramForms();
    }

    TScriptedDialogs dialogs_;
    std::string program_;
    std::string home_;
    // The program's data folder and work folder (the user's data and cache folders "Lumora").
    std::string data_;
    std::string cache_;
    std::deque<ScopedEnv> env_;
    std::vector<std::string> savedArgs_;
    bool quit_ = false;
};

// The program started on a folder of files, "Photos/" in the scratch folder.
class ProgramFolderTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        folder_ = dir_ + "Photos/";
        ASSERT_TRUE(ForceDirectories(folder_));
    }

    static std::string Make(const std::string& Path, const std::string& Content) {
        std::ofstream(Path, std::ios::binary) << Content;
        return Path;
    }
    // Starts the program on the folder with the named files in it (each holding its own name).
    void StartIn(const std::vector<std::string>& Names) {
        for (const std::string& name : Names) Make(folder_ + name, name);
        StartInFolder();
    }
    // Starts the program on the folder as it is, listing every file, also those of no kind.
    void StartInFolder() {
        Start();
        Settle();
        frmMain->DirTree->SetPath(ExcludeTrailingPathDelimiter(folder_));
        frmMain->DirTreeClick(frmMain->DirTree);
        Settle();
        ASSERT_EQ(frmMain->GetDirTreePath(), folder_);
        frmMain->FilterBox->SetItemIndex(1);
        frmMain->FilterBoxChange(frmMain->FilterBox);
        Settle();
    }
    // Makes the first name the current file and selects the others with it.
    void Select(const std::vector<std::string>& Names) {
        ASSERT_FALSE(Names.empty());
        frmMain->GridControl->GotoKeyIDOrFail(Key(Names[0]));
        ASSERT_TRUE(frmMain->SetCurrentFile(""));
        for (size_t i = 1; i < Names.size(); ++i) {
            TgxTreeListNode* node = frmMain->FileGrid->FindNodeByKeyValue(Variant(Key(Names[i])));
            ASSERT_NE(node, nullptr) << Names[i];
            node->SetSelected(true);
        }
        ASSERT_EQ(frmMain->GridControl->GetSelectedCount(), Integer(Names.size()));
    }
    Integer Key(const std::string& Name) {
        const Integer key = dmTempDB->FindKeyIDOfFile(folder_ + Name);
        EXPECT_GT(key, 0) << Name;
        return key;
    }
    // The names of the selected files in the order of the list (the order commands take them).
    static std::vector<std::string> SelectedInListOrder() {
        std::vector<std::string> names;
        TLMFileList2* list = frmMain->GridControl;
        for (Integer i = 0, n = list->PrepareSelectedList(); i < n; ++i) {
            TFileRecord rec;
            list->GetListFileRecord(i, rec);
            names.push_back(rec.Name);
        }
        return names;
    }

    std::string folder_;
};
