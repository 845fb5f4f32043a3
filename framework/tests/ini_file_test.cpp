/*
 * Tests TIniFile on real files in a fresh temporary folder: section and key lookup that ignores
 * case and takes the first match, and edits that keep the rest of the file and its line ends.
 * Writes are made later, on idle turns, through UpdateIniFiles, or when the program ends. Objects
 * that name the same file share one document, so a write through one is read through another
 * before it reaches disk, and a file changed on disk is read again with the pending changes laid
 * over it. Writes go through an atomic step that a test hook can count or interrupt. Exact-name
 * mode keeps key case and escapes names the format cannot hold, while caseless mode refuses values
 * and names that would break the file.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "framework/atomic_file.h"
#include "framework/date_time.h"
#include "framework/format_settings.h"
#include "framework/ini_file.h"
#include "framework/string_list.h"
#include "framework/testing/ui_test.h"

namespace {

// Each test gets its own temporary folder and English format settings, so dates and numbers are
// written as the expectations spell them; TearDown restores the settings and deletes the folder.
class IniFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "lumora-ini-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, which is why the string's own buffer is passed; a
        // null result means no folder was made.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl + "/";
        saved_ = FormatSettings;
        FormatSettings = TFormatSettings::English();
    }
    void TearDown() override {
        FormatSettings = saved_;
        std::filesystem::remove_all(dir_);
    }

    std::string Path(const std::string& name) const { return dir_ + name; }
    // Binary mode writes the \r\n line ends exactly as given.
    void WriteText(const std::string& name, const std::string& text) const {
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    std::string ReadText(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The list as comma text, so a whole list compares as one string.
    static std::string Lines(TStrings& list) { return list.GetCommaText(); }

    std::string dir_;

private:
    TFormatSettings saved_;
};

// Covers trimming, quotes, a repeated key, a line with no '=', a padded section name and a second
// spelling of [Main] later in the file.
const char kFixture[] =
    "; settings\r\n"
    "[Main]\r\n"
    "Name = First value  \r\n"
    "name=duplicate\r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "Empty=\r\n"
    "Hex=0x1A\r\n"
    "Bool=1\r\n"
    "Bad=abc\r\n"
    "no equals sign\r\n"
    "\r\n"
    "[ Other ]\r\n"
    "Key=1\r\n"
    "\r\n"
    "[MAIN]\r\n"
    "Later=hidden\r\n";

}  // namespace

TEST_F(IniFiles, NamesIgnoreCaseAndTheFirstMatchWins) {
    WriteText("a.ini", kFixture);
    TIniFile ini(Path("a.ini"));
    // Section and key match regardless of case.
    EXPECT_EQ(ini.ReadString("main", "NAME", "d"), "First value");  // trimmed, first of two keys
    EXPECT_EQ(ini.ReadString("Main", "Later", "d"), "d");            // only the first [Main] counts
    // The padded "[ Other ]" header reads as Other.
    EXPECT_EQ(ini.ReadString("other", "key", "d"), "1");
    // Double quotes are removed and the spaces inside them kept.
    EXPECT_EQ(ini.ReadString("Main", "Quoted", "d"), "  padded  ");
    EXPECT_EQ(ini.ReadString("Main", "Single", "d"), "x");
    EXPECT_EQ(ini.ReadString("Main", "Empty", "d"), "");             // present, so not the default
    EXPECT_EQ(ini.ReadString("Main", "Missing", "d"), "d");
    EXPECT_EQ(ini.ReadString("Nowhere", "Name", "d"), "d");
    // "0x1A" reads as hexadecimal 26; "abc" is no number, so the default comes back.
    EXPECT_EQ(ini.ReadInteger("Main", "Hex", 0), 26);
    EXPECT_EQ(ini.ReadInteger("Main", "Bad", -3), -3);
    EXPECT_TRUE(ini.ReadBool("Main", "Bool", false));
    EXPECT_TRUE(ini.ReadBool("Main", "Missing", true));
    EXPECT_EQ(ini.ReadFloat("Main", "Bad", 2.5), 2.5);

    EXPECT_TRUE(ini.SectionExists("OTHER"));
    EXPECT_FALSE(ini.SectionExists("Nowhere"));
    EXPECT_TRUE(ini.ValueExists("MAIN", "bool"));
    // Later is only in the second [MAIN] section, which lookups never see.
    EXPECT_FALSE(ini.ValueExists("Main", "Later"));

    TStringList list;
    ini.ReadSection("MAIN", &list);
    // The repeated key and the line without '=' are not listed, and each key keeps the spelling of
    // its first line.
    EXPECT_EQ(Lines(list), "Name,Quoted,Single,Empty,Hex,Bool,Bad");
    ini.ReadSections(&list);
    // The second [MAIN] header is not listed again, and Other has its padding trimmed.
    EXPECT_EQ(Lines(list), "Main,Other");
    ini.ReadSectionValues("main", &list);
    // Values come as name=value, read by the same rules as ReadString.
    EXPECT_EQ(list.GetCount(), 7);
    EXPECT_EQ(list.Get(0), "Name=First value");
    EXPECT_EQ(list.Get(1), "Quoted=  padded  ");
    // An unknown section empties the list instead of leaving what it held.
    ini.ReadSection("Nowhere", &list);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(IniFiles, WritesKeepTheRestOfTheFile) {
    WriteText("w.ini", "; top\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    {
        TIniFile ini(Path("w.ini"));
        ini.WriteString("a", "X", "10");     // the existing line, its spelling kept
        ini.WriteString("A", "New", "n");    // after the last line of the section
        ini.WriteBool("b", "flag", true);
        ini.WriteBool("b", "off", false);
        ini.WriteString("C", "k", "v");      // a new section at the end
        // UpdateFile writes at once: New goes after x=1 but before the blank line that ends [A],
        // booleans are written as 1 and 0, and C gets a blank line before it.
        ini.UpdateFile();
        EXPECT_EQ(ReadText("w.ini"),
                  "; top\r\n[A]\r\nx=10\r\nNew=n\r\n\r\n[B]\r\ny=2\r\nflag=1\r\noff=0\r\n\r\n[C]\r\nk=v\r\n");
        // The key match ignores case, so "Y" removes y=2; a key in a section that does not exist
        // changes nothing.
        ini.DeleteKey("b", "Y");
        ini.EraseSection("c");
        ini.DeleteKey("Nowhere", "x");
    }
    // The deletions are written by the idle turn after the object is gone, with no second
    // UpdateFile.
    uitest::IdleTurns();  // written behind
    EXPECT_EQ(ReadText("w.ini"), "; top\r\n[A]\r\nx=10\r\nNew=n\r\n\r\n[B]\r\nflag=1\r\noff=0\r\n\r\n");

    // Line ends of the file are kept; typed values read back.
    WriteText("lf.ini", "[S]\nk=1\n");
    {
        TIniFile ini(Path("lf.ini"));
        ini.WriteInteger("S", "n", -7);
        ini.WriteFloat("S", "f", 1.25);
        ini.WriteDate("S", "d", EncodeDate(2024, 3, 5));
        // 0.75 of a day is 18:00, which the English settings write as 6:00:00 PM.
        ini.WriteDateTime("S", "dt", EncodeDate(2024, 3, 5) + 0.75);
    }
    // UpdateIniFiles writes every pending document now, and the new lines take the file's \n
    // endings.
    UpdateIniFiles();
    EXPECT_EQ(ReadText("lf.ini"), "[S]\nk=1\nn=-7\nf=1.25\nd=3/5/2024\ndt=3/5/2024 6:00:00 PM\n");
    TIniFile back(Path("lf.ini"));
    EXPECT_EQ(back.ReadInteger("s", "N", 0), -7);
    EXPECT_EQ(back.ReadFloat("s", "f", 0), 1.25);
    EXPECT_EQ(back.ReadDate("s", "d", 0), EncodeDate(2024, 3, 5));
    EXPECT_EQ(back.ReadDateTime("s", "dt", 0), EncodeDate(2024, 3, 5) + 0.75);
    // "1" does not read as a date, so the default -1 comes back.
    EXPECT_EQ(back.ReadDate("s", "k", -1), -1);
}

TEST_F(IniFiles, MissingFilesAndSharedDocuments) {
    {
        TIniFile ini(Path("none.ini"));
        EXPECT_EQ(ini.ReadString("S", "k", "default"), "default");
        TStringList list;
        ini.ReadSections(&list);
        EXPECT_EQ(list.GetCount(), 0);
        // With no changes, UpdateFile on a missing file creates nothing.
        ini.UpdateFile();
    }
    EXPECT_FALSE(std::filesystem::exists(Path("none.ini")));  // nothing written, nothing made

    {
        auto* first = new TIniFile(Path("shared.ini"));
        // Both paths name one file, so the two objects share one document.
        TIniFile second(dir_ + "./shared.ini");  // the same file by another name
        first->WriteString("S", "k", "v");
        EXPECT_EQ(second.ReadString("s", "K", ""), "v");  // seen before any write to disk
        // Free ends the object without writing; the write comes on the next idle turn.
        first->Free();
    }
    EXPECT_FALSE(std::filesystem::exists(Path("shared.ini")));  // freeing writes nothing
    uitest::IdleTurns();
    EXPECT_EQ(ReadText("shared.ini"), "[S]\r\nk=v\r\n");

    // A file changed on disk is read again.
    TIniFile open(Path("shared.ini"));
    WriteText("shared.ini", "[S]\r\nk=changed on disk\r\n");
    TIniFile again(Path("shared.ini"));
    EXPECT_EQ(again.ReadString("S", "k", ""), "changed on disk");

    // A bare file name lives in the profile folder.
    {
        // A name without a folder goes inside ProfileFolder().
        TIniFile profile("lumora-test-profile.ini");
        profile.WriteString("MCI Extensions", "avi", "MPEGVideo");
    }
    UpdateIniFiles();
    EXPECT_TRUE(std::filesystem::exists(ProfileFolder() + "lumora-test-profile.ini"));
}

TEST_F(IniFiles, FailedAndInterruptedWritesKeepTheOldFile) {
    // The folder does not exist, so the write fails with an EIniFileException that names the path.
    TIniFile lost(dir_ + "no/such/folder/x.ini");
    lost.WriteString("S", "k", "v");
    try {
        lost.UpdateFile();
        FAIL();
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message, "Unable to write to " + dir_ + "no/such/folder/x.ini");
    }

    const std::string original = "[S]\r\nk=old\r\n";
    WriteText("c.ini", original);
    TIniFile ini(Path("c.ini"));
    ini.WriteString("S", "k", std::string(100000, 'n'));
    // The write stops once the new content is complete, before it takes the name.
    SetAtomicWriteHookForTesting([](const std::string&) { throw EAbort("crash"); });
    // The hook's exception reaches the caller of UpdateFile.
    EXPECT_THROW(ini.UpdateFile(), EAbort);
    SetAtomicWriteHookForTesting(nullptr);
    EXPECT_EQ(ReadText("c.ini"), original);
    // Any entry other than c.ini would be a leftover temporary file.
    int temps = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        if (entry.path().filename().string() != "c.ini") ++temps;
    EXPECT_EQ(temps, 0);  // the new content never had a name
    // With the hook removed, the same pending change writes normally, and the key line grows by
    // the 100000 'n' characters.
    ini.UpdateFile();
    EXPECT_EQ(ReadText("c.ini").size(), std::string("[S]\r\nk=\r\n").size() + 100000);
}

TEST_F(IniFiles, ObjectsMadeForOneWriteEachAreWrittenOnceBehind) {
    WriteText("cache.ini", "; dimensions\r\n[Dimensions]\r\nold=1x1\r\n");
    int writes = 0;
    // The hook counts each atomic write.
    SetAtomicWriteHookForTesting([&](const std::string&) { ++writes; });
    // Each object makes one change and is freed; the changes collect in the shared document
    // instead of each writing the file.
    for (int i = 0; i < 200; ++i) {
        TIniFile ini(Path("cache.ini"));
        ini.WriteString("Dimensions", "image" + std::to_string(i), std::to_string(i) + "x10");
    }
    try {  // an object freed by an exception keeps its write too
        TIniFile ini(Path("cache.ini"));
        ini.WriteString("Dimensions", "thrown", "1x2");
        throw EAbort("");
    } catch (const EAbort&) {
    }
    // Nothing reaches disk before the idle turns run.
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(ReadText("cache.ini"), "; dimensions\r\n[Dimensions]\r\nold=1x1\r\n");
    uitest::IdleTurns(2);
    SetAtomicWriteHookForTesting(nullptr);
    // All 201 changes land in a single write.
    EXPECT_EQ(writes, 1);
    TStringList lines;
    lines.SetText(ReadText("cache.ini"));
    // The 3 original lines, 200 image keys and the thrown key, in the order written.
    ASSERT_EQ(lines.GetCount(), 3 + 200 + 1);
    EXPECT_EQ(lines.Get(3), "image0=0x10");
    EXPECT_EQ(lines.Get(202), "image199=199x10");
    EXPECT_EQ(lines.Get(203), "thrown=1x2");
}

TEST_F(IniFiles, AFileChangedElsewhereGetsTheChangesNotYetWritten) {
    WriteText("m.ini", "[S]\r\na=1\r\nb=2\r\n");
    {
        TIniFile ini(Path("m.ini"));
        ini.WriteString("S", "a", "ours");
        ini.DeleteKey("S", "b");
        ini.WriteString("T", "t", "new");
    }
    // Another program rewrites the file before our changes are on disk.
    WriteText("m.ini", "; theirs\n[S]\na=theirs\nb=2\nc=3\n");
    // Opening the file again reads the new disk text and lays the pending changes over it: our a
    // and the deletion of b win, while their c and comment stay.
    TIniFile reader(Path("m.ini"));
    EXPECT_EQ(reader.ReadString("S", "a", ""), "ours");
    EXPECT_FALSE(reader.ValueExists("S", "b"));
    EXPECT_EQ(reader.ReadString("S", "c", ""), "3");
    // The merged document is written as soon as it is read, with the file's \n line ends and T
    // appended.
    EXPECT_EQ(ReadText("m.ini"), "; theirs\n[S]\na=ours\nc=3\n\n[T]\nt=new\n");  // written at once
}

TEST_F(IniFiles, TheProgramEndingWritesWhatIsPending) {
    // In a child process: one ends normally, one by an exception nobody catches.
    for (bool thrown : {false, true}) {
        const std::string name = thrown ? "thrown.ini" : "exit.ini";
        // The child makes one change and ends with no idle turn; the parent then checks that the
        // change reached the file.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            {
                TIniFile ini(Path(name));
                ini.WriteString("S", "k", "v");
            }
            // An exception leaving a thread ends the process through std::terminate, and the
            // pending write still reaches the file.
            if (thrown) std::thread([] { throw EAbort("uncaught"); }).join();  // nobody catches it there
            std::exit(0);
        }
        int status = 0;
        // The parent waits for the child before it reads the file.
        waitpid(child, &status, 0);
        EXPECT_EQ(ReadText(name), "[S]\r\nk=v\r\n") << name;
    }
}

TEST_F(IniFiles, ExactKeyNamesKeepTheirCaseAndEscapeWhatTheFormatCannotHold) {
    // Names as files may have them, each with a value of its own.
    const std::vector<std::string> names = {
        "/p/a.jpg", "/p/A.jpg", "/p/a=b.jpg", " /lead", "/trail ", "/two\r\nlines", ";semi", "[brack",
        "%percent", "/p/100%.jpg", "/tab\there", "/p/ä ö.jpg", "/p/a;b.jpg",
    };
    {
        // iknExact keeps key case, so /p/a.jpg and /p/A.jpg are two keys.
        TIniFile ini(Path("d.ini"), iknExact);
        for (size_t i = 0; i < names.size(); ++i) ini.WriteString("Descriptions", names[i], ">" + std::to_string(i) + "<");
        ini.UpdateFile();
    }
    const std::string text = ReadText("d.ini");
    TStringList lines;
    lines.SetText(text);
    // One line for each name plus the section header: no escaped name added a line.
    ASSERT_EQ(lines.GetCount(), int(names.size()) + 1) << text;  // no name broke a line
    EXPECT_EQ(lines.Get(1), "/p/a.jpg=>0<");                      // plain names are written as they are
    // A name that needs escaping is written with a leading %, then each character the line cannot
    // hold as % and two hex digits, so '=' becomes %3D.
    EXPECT_EQ(lines.Get(3), "%/p/a%3Db.jpg=>2<");
    // A leading space becomes %20, after the % that marks the escaped form.
    EXPECT_EQ(lines.Get(4), "%%20/lead=>3<");
    EXPECT_EQ(lines.Get(6), "%/two%0D%0Alines=>5<");
    // A name starting with % is itself escaped, to %25, so it cannot read as an escaped name.
    EXPECT_EQ(lines.Get(9), "%%25percent=>8<");
    // A ';' inside the name needs no escape.
    EXPECT_EQ(lines.Get(13), "/p/a;b.jpg=>12<");

    // Read back by a fresh document: every name finds its own value and lists as it was given.
    UpdateIniFiles();
    // Writing the same text gives the file a new stamp, so the next object reads it again instead
    // of reusing the document.
    WriteText("d.ini", text);  // a new stamp: the document is read again
    TIniFile ini(Path("d.ini"), iknExact);
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(ini.ReadString("DESCRIPTIONS", names[i], "none"), ">" + std::to_string(i) + "<") << names[i];
    // An exact key that differs only in case is not found.
    EXPECT_EQ(ini.ReadString("Descriptions", "/P/A.JPG", "none"), "none");
    TStringList listed;
    ini.ReadSection("Descriptions", &listed);
    ASSERT_EQ(listed.GetCount(), int(names.size()));
    // Listed names are unescaped back to the names given.
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(listed.Get(int(i)), names[i]);

    // Deleting keys (the one line of each) and writing again keeps the file in order.
    ini.DeleteKey("Descriptions", "/p/A.jpg");
    ini.DeleteKey("Descriptions", "/p/a;b.jpg");
    ini.WriteString("Descriptions", "/p/new.jpg", ">n<");
    ini.WriteString("Descriptions", "/p/A.jpg", ">again<");
    EXPECT_FALSE(ini.ValueExists("Descriptions", "/p/a;b.jpg"));
    ini.UpdateFile();
    lines.SetText(ReadText("d.ini"));
    ASSERT_EQ(lines.GetCount(), int(names.size()) + 1);
    EXPECT_EQ(lines.Get(1), "/p/a.jpg=>0<");
    EXPECT_EQ(lines.Get(2), "%/p/a%3Db.jpg=>2<");
    EXPECT_EQ(lines.Get(12), "/p/new.jpg=>n<");
    EXPECT_EQ(lines.Get(13), "/p/A.jpg=>again<");

    // The same file opened with caseless names folds them again.
    TIniFile caseless(Path("d.ini"));
    // Caseless mode finds the first key that is equal when case is ignored, /p/a.jpg with >0<.
    EXPECT_EQ(caseless.ReadString("Descriptions", "/P/A.JPG", "none"), ">0<");
}

// A file with exact names that another program wrote, with names in forms this one never writes
// (a raw "%", a tab, a needless escape, a NUL byte): every name listed is found again by that
// name, and what no read shows is counted.
TEST_F(IniFiles, EveryListedNameIsFoundAndHiddenLinesAreCounted) {
    // A name with a NUL byte inside it.
    const std::string nul = std::string("/p/nul") + '\0' + "x.jpg";
    WriteText("e.ini", "[D]\r\n/p/100%.jpg=>a<\r\n/p/tab\tname.jpg=>b<\r\n%/p/x%41.jpg=>c<\r\n" + nul + "=>d<\r\n");
    TIniFile ini(Path("e.ini"), iknExact);
    TStringList listed;
    ini.ReadSection("D", &listed);
    const std::vector<std::string> names = {"/p/100%.jpg", "/p/tab\tname.jpg", "/p/xA.jpg", nul};
    // The needless escape %41 reads as "A", so %/p/x%41.jpg lists as /p/xA.jpg; the raw % and the
    // tab are taken as they stand.
    ASSERT_EQ(listed.GetCount(), int(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(listed.Get(int(i)), names[i]);
        EXPECT_EQ(ini.ReadString("D", names[i], "none"), std::string(">") + char('a' + i) + "<") << names[i];
    }
    // Every line of e.ini is shown by some read.
    EXPECT_EQ(ini.HiddenLineCount(), 0);

    // Lines before the first section, a repeated key, a comment inside a section, a repeated
    // section with its keys, and a name that unescapes to one already present are counted; blank
    // lines are not.
    const struct {
        const char* Text;
        int Hidden;
    } cases[] = {
        {"\r\n[D]\r\n\r\na=1\r\n\r\n", 0},
        {"; a note\r\nstray\r\n[D]\r\na=1\r\n", 2},
        {"[D]\r\na=1\r\na=2\r\n; a comment\r\n", 2},
        {"[D]\r\na=1\r\n[d]\r\nb=2\r\n", 2},
        {"[D]\r\n/p/xA.jpg=1\r\n%/p/x%41.jpg=2\r\n", 1},
    };
    for (const auto& c : cases) {
        WriteText("h.ini", c.Text);
        TIniFile hidden(Path("h.ini"), iknExact);
        // DiscardChanges reads the disk again, so the count comes from the text just written.
        hidden.DiscardChanges();
        EXPECT_EQ(hidden.HiddenLineCount(), c.Hidden) << c.Text;
    }
}

TEST_F(IniFiles, DiscardingChangesReadsTheDiskAgain) {
    WriteText("x.ini", "[S]\r\nk=disk\r\n");
    TIniFile ini(Path("x.ini"));
    ini.WriteString("S", "k", "memory");
    // Deleting a key that is not there does nothing.
    ini.DeleteKey("S", "nothing");
    EXPECT_EQ(ini.ReadString("S", "k", ""), "memory");
    // Pending changes are dropped and the disk is read again; nothing is left to write, so the
    // file keeps "disk".
    ini.DiscardChanges();
    EXPECT_EQ(ini.ReadString("S", "k", ""), "disk");
    uitest::IdleTurns();
    EXPECT_EQ(ReadText("x.ini"), "[S]\r\nk=disk\r\n");
}

TEST_F(IniFiles, AWriteReadsBackAsWrittenOrIsRefusedAndNeverChangesAnotherKey) {
    WriteText("w.ini", "[Main]\r\nBefore=1\r\nAfter=2\r\n[Other]\r\nKey=3\r\n");
    const std::string others = "Main/Before=1,Main/After=2,Other/Key=3";
    // Collects section/name=value for the whole file, skipping the key named Skip, so a test can
    // check that no other key changed.
    auto snapshot = [&](TIniFile& ini, const std::string& Skip) {
        std::string all;
        TStringList sections, values;
        ini.ReadSections(&sections);
        for (int i = 0; i < sections.GetCount(); ++i) {
            ini.ReadSectionValues(sections.Get(i), &values);
            for (int j = 0; j < values.GetCount(); ++j)
                if (Skip.empty() || values.Get(j).rfind(Skip + "=", 0) != 0)
                    all += (all.empty() ? "" : ",") + sections.Get(i) + "/" + values.Get(j);
        }
        return all;
    };
    // Values the reader would trim or unquote, and values it reads as they stand.
    for (const std::string value : {"  padded  ", " lead", "trail\t", "\"quoted\"", "'single'", "\"", "'a\"",
                                    "a \"b\" c", "", "=x=", "; not a comment", "[not a section]"}) {
        SCOPED_TRACE(value);
        {
            TIniFile ini(Path("w.ini"));
            ini.WriteString("Main", "New", value);
            ini.UpdateFile();
        }
        TIniFile again(Path("w.ini"));
        // DiscardChanges makes the read come from the written file.
        again.DiscardChanges();
        EXPECT_EQ(again.ReadString("Main", "New", "missing"), value);
        EXPECT_EQ(snapshot(again, "New"), others);
        // The key is removed so each case starts from the same three keys.
        again.DeleteKey("Main", "New");
        again.UpdateFile();
    }
    // Writes the format cannot hold are refused and leave the file as it was.
    const std::string before = ReadText("w.ini");
    const struct {
        std::string Section, Ident, Value;
        TIniKeyNames Names;
    } refused[] = {
        {"Main", "New", "line\r\nAfter=9", iknCaseless}, {"Main", "New", "line\nbreak", iknExact},
        {"Main", "New", "cr\rbreak", iknCaseless},       {"Main", "After=2\r\n[Other]\r\nKey", "x", iknCaseless},
        {"Main", "Before=", "x", iknCaseless},           {"Main", " ;comment", "x", iknCaseless},
        {"Main", "[Other]", "x", iknCaseless},           {"Other]\r\n[Main", "Before", "x", iknCaseless},
        {"Main]x", "Before", "x", iknCaseless},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.Section + "/" + r.Ident + "=" + r.Value);
        TIniFile ini(Path("w.ini"), r.Names);
        // The refused write throws and leaves nothing pending, so UpdateFile writes the same text.
        EXPECT_THROW(ini.WriteString(r.Section, r.Ident, r.Value), EIniFileException);
        ini.UpdateFile();
        EXPECT_EQ(ReadText("w.ini"), before);
        EXPECT_EQ(snapshot(ini, ""), others);
    }
    // With exact names the name is escaped instead.
    TIniFile exact(Path("w.ini"), iknExact);
    // Exact mode escapes the '=' in the name instead of refusing it, and reads the key back by the
    // same name.
    exact.WriteString("Main", "a=b", "v");
    exact.UpdateFile();
    EXPECT_EQ(exact.ReadString("Main", "a=b", ""), "v");
    EXPECT_EQ(snapshot(exact, "a=b"), others);
}
