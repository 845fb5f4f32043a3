/*
 * Checks the desktop integration against real freedesktop tools, inside the private folders that
 * DesktopEnvTest sets up. It covers four things: the Exec value built from a program path, writing
 * a desktop entry and launching it through gio, reading and changing default applications from the
 * layered mimeapps.list files, and installing an application-specific MIME type into the user's
 * database. When a needed tool is missing, the test skips either the whole test or only the part
 * that uses it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "framework/atomic_file.h"
#include "framework/file_utils.h"
#include "framework/testing/skips.h"
#include "platform/desktop_apps.h"
#include "platform/tests/desktop_env.h"

namespace {

using DesktopApps = DesktopEnvTest;

}  // namespace

// Each case pairs a program path with the Exec value expected for it. A plain path stays bare, and
// a blank or a semicolon puts the path in double quotes. Inside the quotes, a dollar, a double
// quote, a backquote and a backslash each get a backslash. A percent sign is doubled whether the
// path is quoted or not, and every case ends with the %f field code.
TEST(DesktopExec, ProgramIsQuotedWhereTheDesktopEntryFormatAsks) {
    struct Case {
        const char* Program;
        const char* Exec;
    };
    const Case cases[] = {
        {"/usr/bin/lumora", "/usr/bin/lumora %f"},
        {"/opt/My Programs/lumora", "\"/opt/My Programs/lumora\" %f"},
        {"/opt/a$b/\"q\"/`c`\\d/lumora", "\"/opt/a\\$b/\\\"q\\\"/\\`c\\`\\\\d/lumora\" %f"},
        {"/opt/100%/lumora", "/opt/100%%/lumora %f"},
        {"/opt/x;y/lumora", "\"/opt/x;y/lumora\" %f"},
    };
    for (const Case& c : cases) EXPECT_EQ(DesktopExecValue(c.Program), c.Exec) << c.Program;
}

TEST_F(DesktopApps, EntriesValidateAndStartTheProgramWithTheFile) {
    // A program path with blanks, quotes, a dollar and parentheses (GLib does not find a program
    // whose path holds a "%", which the entry doubles as it should).
    const std::string program = desk_ + "My \"odd\" $dir (x)/lumora";
    // The recorder writes its arguments here, one per line, so the test can see how the launched
    // file reached the program.
    const std::string args = desk_ + "args.txt";
    WriteRecorder(program, args);
    TDesktopEntry entry{"LumoraImage.desktop", "Lumora Image", desk_ + "lumora.ico", program, {}};
    ASSERT_TRUE(WriteDesktopEntry(entry));
    // The entry is written into the user's applications folder under its id, and FindDesktopEntry
    // returns that full path; an id with no entry yields an empty string.
    const std::string file = UserApplicationsFolder() + entry.Id;
    EXPECT_EQ(FindDesktopEntry(entry.Id), file);
    EXPECT_EQ(FindDesktopEntry("LumoraNone.desktop"), "");

    if (LUMORA_PART_NEEDS(HaveTool("desktop-file-validate"), "desktop-file-validate")) {
        // The validator prints nothing for a valid entry, so any output at all fails the check;
        // 2>&1 makes sure its errors are counted as output.
        EXPECT_EQ(testtools::RunTool("desktop-file-validate '" + file + "' 2>&1").Output, "");
    }
    if (!HaveTool("gio")) GTEST_SKIP() << "gio is not installed";
    const std::string picture = desk_ + "a picture with blanks.jpg";
    WriteText(picture, "x");
    // gio launch runs the entry's Exec with the picture in place of %f. A status of 0 only means
    // the launch happened, so the recorded arguments are awaited below.
    ASSERT_EQ(testtools::RunTool("gio launch '" + file + "' '" + picture + "'").Status, 0);
    // Polls every 10 ms for up to 6000 rounds, about a minute. The recorder renames its record
    // into place, so the file is complete as soon as it exists.
    for (int i = 0; i < 6000 && !FileExists(args); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A single line holding the whole path shows that the picture arrived as one argument despite
    // its blanks.
    EXPECT_EQ(ReadText(args), picture + "\n");
}

TEST_F(DesktopApps, DefaultsFollowThePrecedenceOfTheListsAndSkipMissingEntries) {
    for (const char* id : {"viewer.desktop", "other.desktop", "mine.desktop"})
        WriteText(desk_ + "data/applications/" + id, "[Desktop Entry]\nType=Application\nName=x\nExec=true\n");
    // An entry in a subfolder is known by its path relative to the applications folder, with the
    // slash turned into a dash, as vendor-nested.desktop below shows.
    WriteText(desk_ + "data/applications/vendor/nested.desktop", "[Desktop Entry]\nType=Application\nName=x\nExec=true\n");
    // The system's configuration: one default, and one naming an entry that is not installed first.
    WriteText(desk_ + "xdg/mimeapps.list",
              "[Default Applications]\nimage/png=gone.desktop;other.desktop;\nimage/gif=vendor-nested.desktop\n");
    WriteText(desk_ + "data/applications/mimeapps.list", "[Default Applications]\nimage/png=mine.desktop;\n");
    // gone.desktop is not installed, so the next name in the same list is taken. The list under
    // xdg also wins over the one in data/applications, which names mine.desktop.
    EXPECT_EQ(DefaultApplicationOf("image/png"), "other.desktop");
    EXPECT_EQ(DefaultApplicationOf("image/gif"), "vendor-nested.desktop");
    // A type that no list names yields an empty string.
    EXPECT_EQ(DefaultApplicationOf("image/bmp"), "");

    // The user's list comes first, the desktop's own list before it.
    WriteText(desk_ + "config/mimeapps.list",
              "# kept\n[Added Associations]\nimage/png=viewer.desktop;\n\n[Default Applications]\nimage/png=viewer.desktop;\n");
    EXPECT_EQ(DefaultApplicationOf("image/png"), "viewer.desktop");
    {
        // With GNOME among the current desktops, config/gnome-mimeapps.list is read before the
        // user's plain list. ScopedEnv restores the unset variable when the block ends, which the
        // check after it confirms.
        ScopedEnv desktop("XDG_CURRENT_DESKTOP", "X-Test:GNOME");
        WriteText(desk_ + "config/gnome-mimeapps.list", "[Default Applications]\nimage/png=mine.desktop\n");
        EXPECT_EQ(DefaultApplicationOf("image/png"), "mine.desktop");
    }
    EXPECT_EQ(DefaultApplicationOf("image/png"), "viewer.desktop");

    // Setting and removing keep the rest of the user's list.
    ASSERT_TRUE(SetDefaultApplication("image/png", "mine.desktop"));
    ASSERT_TRUE(SetDefaultApplication("image/jpeg", "viewer.desktop"));
    EXPECT_EQ(DefaultApplicationOf("image/png"), "mine.desktop");
    // An empty id removes the user's default, so the lookup falls through to other.desktop in the
    // system list.
    ASSERT_TRUE(SetDefaultApplication("image/png", ""));
    EXPECT_EQ(DefaultApplicationOf("image/png"), "other.desktop");
    const std::string list = ReadText(desk_ + "config/mimeapps.list");
    // The comment and the other section are kept exactly, the new jpeg default is present, and no
    // png default is left in the user's file.
    EXPECT_NE(list.find("# kept\n[Added Associations]\nimage/png=viewer.desktop;\n"), std::string::npos) << list;
    EXPECT_NE(list.find("image/jpeg=viewer.desktop;"), std::string::npos) << list;
    EXPECT_EQ(list.find("image/png=mine"), std::string::npos) << list;
    if (LUMORA_PART_NEEDS(HaveTool("gio"), "gio")) {
        // gio reads the same file, so its answer confirms that the written list is in a form GLib
        // accepts.
        EXPECT_NE(Tool("gio mime image/jpeg").find("“image/jpeg”: viewer.desktop"), std::string::npos);
    }
}

TEST_F(DesktopApps, OwnTypesAreInstalledOnceAndTheDatabaseKnowsThem) {
    if (!HaveTool("update-mime-database")) GTEST_SKIP() << "update-mime-database is not installed";
    const TMimeTypeDefinition type{"image/x-lumora-lm", "Image with False Extension & <more>", {"*.lm"}};
    // The package is written under the user's MIME folder in packages/ and the database is rebuilt
    // from it, which creates mime.cache.
    ASSERT_TRUE(InstallMimeType("Lumora-x-lumora-lm", type));
    const std::string package = UserMimeFolder() + "packages/Lumora-x-lumora-lm.xml";
    ASSERT_TRUE(FileExists(package));
    // The comment text is XML-escaped, with &, < and > each turned into an entity.
    EXPECT_NE(ReadText(package).find("<comment>Image with False Extension &amp; &lt;more&gt;</comment>"),
              std::string::npos);
    const TFileStamp cache = FileStampOf(UserMimeFolder() + "mime.cache");
    ASSERT_TRUE(cache.Exists);
    // The same package again changes nothing.
    ASSERT_TRUE(InstallMimeType("Lumora-x-lumora-lm", type));
    // An equal stamp shows that installing the same definition again did not rewrite mime.cache.
    EXPECT_EQ(FileStampOf(UserMimeFolder() + "mime.cache"), cache);
    if (LUMORA_PART_NEEDS(HaveTool("gio"), "gio")) {
        WriteText(desk_ + "x.lm", "not a picture");
        // The file's content is not an image, so the type can only come from the *.lm pattern.
        // xdg-mime is given a desktop name because the fixture leaves none set.
        EXPECT_EQ(Tool("XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype '" + desk_ + "x.lm'"), "image/x-lumora-lm");
    }
}
