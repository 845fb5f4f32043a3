/*
 * Tests the program's file associations against a private desktop: masks mapped to MIME types,
 * checking and unchecking the program as default handler with the earlier handler kept for undo,
 * made-up extensions given a type of the program's own, the desktop entries and the Scripts-menu
 * links. The fixture points the format services at a temporary program folder holding a recorder,
 * clears the registry store's classes before and after each test, and restores the saved services
 * and records at the end. Results are read back from mimeapps.list and the store, and, where
 * xdg-mime, gio or other desktop tools are installed, from those tools too.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "catalogue/choose_format.h"
#include "catalogue/file_associations.h"
#include "catalogue/format_records.h"
#include "catalogue/formats_dialog.h"
#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/list_controls.h"
#include "framework/std_controls.h"
#include "framework/registry.h"
#include "framework/string_list.h"
#include "framework/testing/skips.h"
#include "framework/testing/ui_test.h"
#include "platform/desktop_apps.h"
#include "platform/shell_file_ops.h"
#include "platform/tests/desktop_env.h"

namespace {

// The desktop of the test's own with the program (a recorder) and its known-format list in a
// program folder, an image viewer installed beside it and the store's classes cleared.
class FileAssociationsTest : public DesktopEnvTest {
protected:
    // Order matters: services and records are saved before the three hooks below replace them, so
    // TearDown can put the real ones back; the source folder variable is asserted because fmt.res
    // and the bookmark icon are copied from it.
    void SetUp() override {
        DesktopEnvTest::SetUp();
        uitest::Start();
        program_ = desk_ + "program/";
        WriteRecorder(program_ + "lumora", desk_ + "args.txt");
        const char* source = std::getenv("LUMORA_TEST_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        std::filesystem::copy_file(std::string(source) + "/catalogue/fmt.res", program_ + "fmt.res");
        std::filesystem::copy_file(std::string(source) + "/catalogue/bookmark.ico", program_ + "bookmark.ico");
        savedServices_ = FormatServices();
        savedRecords_ = FormatRecords();
        // The lambdas capture this and read program_ and desk_ when called, so every lookup of the
        // program folder, system folder and program file lands inside the test's desktop.
        FormatServices().ProgramFolder = [this] { return program_; };
        FormatServices().WindowsFolder = [this] { return desk_; };
        FormatServices().ProgramFile = [this] { return program_ + "lumora"; };
        // An installed second handler for image/jpeg and image/png, which tests name as the
        // earlier default in mimeapps.list.
        WriteText(desk_ + "data/applications/viewer.desktop",
                  "[Desktop Entry]\nType=Application\nName=Viewer\nExec=true %f\nMimeType=image/jpeg;image/png;\n");
        ClearClasses();
        dialogs_.OnUnexpected = [](const TDialogRequest& r) { ADD_FAILURE() << "unexpected dialog: " << r.Text; };
    }
    // Classes are cleared while the test's services are still in place, then the saved services
    // and records are restored.
    void TearDown() override {
        ClearClasses();
        FormatServices() = savedServices_;
        FormatRecords() = savedRecords_;
        DesktopEnvTest::TearDown();
    }
    // Deletes every top-level key under HKEY_CLASSES_ROOT and the user's Shell Folders key, where
    // a test may set SENDTO, then flushes so the store's file on disk matches.
    static void ClearClasses() {
        TRegistry reg;
        reg.SetRootKey(HKEY_CLASSES_ROOT);
        TStringList keys;
        reg.GetKeyNames(&keys);
        for (Integer i = 0; i < keys.GetCount(); ++i) reg.DeleteKey("\\" + keys.Get(i));
        reg.SetRootKey(HKEY_CURRENT_USER);
        reg.DeleteKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
        RegistryFlush();
    }
    // What the desktop and the store hold now.
    std::string Snapshot() {
        // Flushed first so the registry file read next holds every change made so far; the two
        // texts joined by '|' let one comparison show that nothing was written.
        RegistryFlush();
        return ReadText(desk_ + "config/mimeapps.list") + "|" + ReadText(RegistryFileName(HKEY_CLASSES_ROOT));
    }
    // The default application as the desktop's own tools see it.
    std::string XdgDefault(const std::string& Type) { return Tool("xdg-mime query default " + Type); }
    // Picks the handler out of gio's report: for output holding 'Default application for
    // “image/png”: viewer.desktop' and a newline, it returns 'viewer.desktop'; without that
    // heading it returns an empty string.
    std::string GioDefault(const std::string& Type) {
        const std::string out = Tool("gio mime " + Type);
        const std::string head = "Default application for “" + Type + "”: ";
        const size_t at = out.find(head);
        return at == std::string::npos ? "" : out.substr(at + head.size(), out.find('\n', at) - at - head.size());
    }
    // Both tools are needed for the cross-checks, which the tests run under LUMORA_PART_NEEDS with
    // this as its condition.
    bool Oracles() { return HaveTool("xdg-mime") && HaveTool("gio"); }

    TScriptedDialogs dialogs_;
    std::string program_;
    TFormatServices savedServices_;
    TFormatRecords savedRecords_;
};

}  // namespace

TEST_F(FileAssociationsTest, MasksHaveTheDesktopsTypesOrOurOwn) {
    struct Case {
        const char* Mask;
        const char* Type;
    };
    // Known extensions take the desktop's type whatever their case or surrounding spaces; others
    // get an x-lumora type of the program's own, lower-cased, with '_' turned to '-'; a mask with
    // no extension has none.
    const Case cases[] = {
        {"*.jpg", "image/jpeg"},
        {"*.JPEG", "image/jpeg"},
        {" *.png ", "image/png"},
        {"*.lm", "image/x-lumora-lm"},
        {"*.XXX", "image/x-lumora-xxx"},
        {"*.bkmk", "application/x-lumora-bookmark"},
        {"*.abc", "application/x-lumora-abc"},
        {"*.a_b", "application/x-lumora-a-b"},
        {"*", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(MimeTypeOfMask(c.Mask), c.Type) << c.Mask;
}

TEST_F(FileAssociationsTest, CheckingThenUncheckingRestoresTheEarlierHandler) {
    // viewer.desktop starts as the JPEG default while PNG has no handler, and the image class is
    // registered so the program can take types over.
    WriteText(desk_ + "config/mimeapps.list", "[Default Applications]\nimage/jpeg=viewer.desktop;\n");
    RegisterFileClass(FormatAssociationKey(lmImage));
    std::string previous;
    const std::string before = Snapshot();
    // While the program is not the default, IsDefaultViewer returns false and reports the current
    // handler in previous, 'None' where there is none.
    EXPECT_FALSE(IsDefaultViewer("*.jpg", previous));
    EXPECT_EQ(previous, "viewer.desktop");
    EXPECT_FALSE(IsDefaultViewer("*.png", previous));
    EXPECT_EQ(previous, "None");
    // Looking writes nothing; unchecking what is not ours neither.
    SetFileAssociation("*.png", lmImage, false);
    EXPECT_EQ(Snapshot(), before);

    // After checking, the program is the default and previous still holds the handler it replaced,
    // which unchecking puts back.
    SetFileAssociation("*.jpg", lmImage, true);
    EXPECT_TRUE(IsDefaultViewer("*.jpg", previous));
    EXPECT_EQ(previous, "viewer.desktop");
    // ".jpeg" shares the type.
    EXPECT_TRUE(IsDefaultViewer("*.jpeg", previous));
    EXPECT_EQ(previous, "viewer.desktop");
    if (LUMORA_PART_NEEDS(Oracles(), "xdg-mime or gio")) {
        EXPECT_EQ(XdgDefault("image/jpeg"), "LumoraImage.desktop");
        EXPECT_EQ(GioDefault("image/jpeg"), "LumoraImage.desktop");
    }
    // Checked again (another mask of the type) keeps the earlier handler for undo.
    SetFileAssociation("*.jpeg", lmImage, true);

    // Unchecking restores the remembered viewer.desktop as the default, both in the file and as
    // the desktop tools report it.
    SetFileAssociation("*.jpg", lmImage, false);
    EXPECT_FALSE(IsDefaultViewer("*.jpg", previous));
    EXPECT_EQ(previous, "viewer.desktop");
    EXPECT_EQ(DefaultApplicationOf("image/jpeg"), "viewer.desktop");
    if (LUMORA_PART_NEEDS(Oracles(), "xdg-mime or gio")) {
        EXPECT_EQ(XdgDefault("image/jpeg"), "viewer.desktop");
        EXPECT_EQ(GioDefault("image/jpeg"), "viewer.desktop");
    }
}

TEST_F(FileAssociationsTest, UncheckingATypeThatHadNoHandlerRemovesOurs) {
    RegisterFileClass(FormatAssociationKey(lmImage));
    SetFileAssociation("*.png", lmImage, true);
    std::string previous;
    EXPECT_TRUE(IsDefaultViewer("*.png", previous));
    EXPECT_EQ(previous, "None");
    if (LUMORA_PART_NEEDS(Oracles(), "xdg-mime or gio")) {
        EXPECT_EQ(XdgDefault("image/png"), "LumoraImage.desktop");
    }

    // With no earlier handler to restore, unchecking leaves image/png with no default and no line
    // for it in mimeapps.list.
    SetFileAssociation("*.png", lmImage, false);
    EXPECT_FALSE(IsDefaultViewer("*.png", previous));
    EXPECT_EQ(previous, "None");
    EXPECT_EQ(DefaultApplicationOf("image/png"), "");
    EXPECT_EQ(ReadText(desk_ + "config/mimeapps.list").find("image/png"), std::string::npos);
    if (LUMORA_PART_NEEDS(Oracles(), "xdg-mime or gio")) {
        EXPECT_NE(GioDefault("image/png"), "LumoraImage.desktop");
    }
}

TEST_F(FileAssociationsTest, FalseExtensionsGetATypeOfOurs) {
    // update-mime-database is required because the made-up extension's type is installed as a
    // package under the user's MIME folder.
    if (!HaveTool("update-mime-database")) GTEST_SKIP() << "update-mime-database is not installed";
    RegisterFileClass(FormatAssociationKey(lmImage));
    SetFileAssociation("*.lm", lmImage, true);
    std::string previous;
    // The upper-case mask matches the same type as '*.lm'.
    EXPECT_TRUE(IsDefaultViewer("*.LM", previous));
    EXPECT_TRUE(FileExists(UserMimeFolder() + "packages/Lumora-x-lumora-lm.xml"));
    if (LUMORA_PART_NEEDS(Oracles(), "xdg-mime or gio")) {
        // The file's content is not an image, so the type the tool reports can only come from the
        // registered '.lm' pattern.
        WriteText(desk_ + "x.lm", "not a picture");
        EXPECT_EQ(Tool("XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype '" + desk_ + "x.lm'"), "image/x-lumora-lm");
        EXPECT_EQ(XdgDefault("image/x-lumora-lm"), "LumoraImage.desktop");
    }
}

TEST_F(FileAssociationsTest, ClassesAreValidEntriesAndBookmarkListsOpenWithTheirs) {
    TdlgFormats* dialog = new TdlgFormats(nullptr);
    dialog->AddBookmarkIcon();
    dialog->Free();
    // AddBookmarkIcon writes a desktop entry for bookmark lists whose name, icon, command with %f
    // and MIME type are checked line by line.
    const std::string entry = ReadText(UserApplicationsFolder() + "LumoraBookmark.desktop");
    EXPECT_NE(entry.find("Name=LumoraBookmark\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Icon=" + program_ + "bookmark.ico\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Exec=" + program_ + "lumora %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("MimeType=application/x-lumora-bookmark;\n"), std::string::npos) << entry;
    RegisterFileClass(FormatAssociationKey(lmVideo));
    // The program's icon is the ".ico" file of its name beside it: without one there is none.
    EXPECT_EQ(ReadText(UserApplicationsFolder() + "LumoraVideo.desktop").find("Icon="), std::string::npos);
    if (LUMORA_PART_NEEDS(HaveTool("desktop-file-validate"), "desktop-file-validate")) {
        // Empty output from desktop-file-validate, with its error stream merged in, means both
        // entries passed without a warning or error.
        for (const char* id : {"LumoraBookmark.desktop", "LumoraVideo.desktop"})
            EXPECT_EQ(testtools::RunTool("desktop-file-validate '" + UserApplicationsFolder() + id + "' 2>&1").Output,
                      "")
                << id;
    }
    if (LUMORA_PART_NEEDS(HaveTool("update-mime-database") && Oracles(), "update-mime-database, xdg-mime or gio")) {
        // A file ending in .bkmk must be typed as the program's bookmark type and opened by its
        // bookmark entry.
        WriteText(desk_ + "Default.bkmk", "/home/me/a.jpg\r\n");
        EXPECT_EQ(Tool("XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype '" + desk_ + "Default.bkmk'"),
                  "application/x-lumora-bookmark");
        EXPECT_EQ(GioDefault("application/x-lumora-bookmark"), "LumoraBookmark.desktop");
    }
}

TEST_F(FileAssociationsTest, SendToLinksAreNumberedAndFailuresTold) {
    const std::string question =
        "Do you want Lumora added to the Scripts menu of your file manager?  If you choose yes then you will be able "
        "to right-click an image in the file manager and display it by selecting 'Scripts > Lumora'.  This will have "
        "no effect on your existing image viewers.";
    TdlgFormats* dialog = new TdlgFormats(nullptr);
    // Without a Send To folder in the store: the file manager's scripts.
    const std::string scripts = desk_ + "data/nautilus/scripts/";
    // With no SENDTO value in the store, the links go into the file manager's scripts folder under
    // the data folder.
    EXPECT_EQ(SendToFolder(), scripts);
    // Answers in order: No declines the first offer, so nothing is made; the two Yes answers make
    // a link each, the second numbered '(1)' because 'Lumora' is already taken.
    dialogs_.Answer(mrNo).Answer(mrYes).Answer(mrYes);
    dialog->createsendto();
    EXPECT_FALSE(DirectoryExists(scripts));
    dialog->createsendto();
    dialog->createsendto();
    ASSERT_EQ(dialogs_.Requests().size(), 3u);
    EXPECT_EQ(dialogs_.Requests()[0].Text, question);
    EXPECT_EQ(std::filesystem::read_symlink(scripts + "Lumora").string(), program_ + "lumora");
    EXPECT_EQ(std::filesystem::read_symlink(scripts + "Lumora(1)").string(), program_ + "lumora");

    // The store's folder, where nothing can be made.
    WriteText(desk_ + "afile", "");
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", true));
        // SENDTO names a folder inside an ordinary file, so it cannot be created and the Yes
        // answer ends in the failure message, answered Ok.
        reg.WriteString("SENDTO", desk_ + "afile/SendTo");
    }
    EXPECT_EQ(SendToFolder(), desk_ + "afile/SendTo/");
    dialogs_.Answer(mrYes).Answer(mrOk);
    dialog->createsendto();
    EXPECT_EQ(dialogs_.Requests().back().Text, "Unable to add Lumora to the Scripts menu of your file manager!");
    dialog->Free();
}

TEST_F(FileAssociationsTest, ImageAssociationsListTheFalseExtensionButNotIconsOrCursors) {
    WriteText(desk_ + "config/mimeapps.list", "[Default Applications]\nimage/jpeg=viewer.desktop;\n");
    RegisterFileClass(FormatAssociationKey(lmImage));
    SetFileAssociation("*.png", lmImage, true);
    TdlgFormats* dialog = new TdlgFormats(nullptr);
    dialog->GetDefaultSettings();
    dialog->FormShow(dialog);
    std::vector<std::string> masks;
    std::string checked;
    // The callback inspects the chooser while it is open: its masks, which were checked on
    // opening, and the item texts, where bold marks a type the program holds and 'Previously'
    // names the handler it replaced.
    dialogs_.AnswerForm(mrOk, [&](TCustomForm* Form) {
        auto* choose = static_cast<TdlgChooseFormat*>(Form);
        EXPECT_FALSE(choose->Label2->GetVisible());
        EXPECT_EQ(
            choose->Label1->GetCaption(),
            "Please choose the file types that Lumora will be used to display when selecting them on the desktop");
        TCheckListBox* list = choose->lbxFormats;
        for (Integer i = 0; i < list->GetCount(); ++i) masks.push_back(list->GetItems()->Get(i));
        checked = choose->CheckedMasks();
        const TChooseFormatItem jpg = choose->gettextstring(0);
        EXPECT_EQ(jpg.Text, "*.JPG JPEG Image  (Currently: viewer.desktop)");
        EXPECT_FALSE(jpg.Bold);
        const TChooseFormatItem png = choose->gettextstring(3);
        EXPECT_EQ(png.Text, "*.PNG Portable Network Graphics  (Previously: None)");
        EXPECT_TRUE(png.Bold);
        EXPECT_EQ(choose->gettextstring(Integer(masks.size()) - 1).Text,
                  "*.LM Image with False Extension  (Currently: None)");
        // Checking JPEG and unchecking PNG before the Ok answer is what the assertions after
        // btnAssocImagesClick verify.
        list->SetChecked(0, true);
        list->SetChecked(3, false);
    });
    dialog->btnAssocImagesClick(dialog->btnAssocImages);
    dialog->Free();
    ASSERT_FALSE(masks.empty());
    EXPECT_EQ(masks.back(), "*.lm");
    for (const std::string& m : masks) EXPECT_FALSE(SameText(m, "*.ico") || SameText(m, "*.cur")) << m;
    // Only PNG was checked when the chooser opened, since only it had been associated.
    EXPECT_EQ(checked, "*.png;");
    std::string previous;
    // '.jpe' shares image/jpeg, so checking '*.JPG' made the program its default with
    // viewer.desktop remembered.
    EXPECT_TRUE(IsDefaultViewer("*.jpe", previous));
    EXPECT_EQ(previous, "viewer.desktop");
    EXPECT_FALSE(IsDefaultViewer("*.png", previous));
    EXPECT_EQ(DefaultApplicationOf("image/png"), "");
    EXPECT_FALSE(IsDefaultViewer("*.lm", previous));
    if (LUMORA_PART_NEEDS(Oracles(), "xdg-mime or gio")) {
        EXPECT_EQ(XdgDefault("image/jpeg"), "LumoraImage.desktop");
    }
}
