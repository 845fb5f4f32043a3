/*
 * Tests the catalogue's shared helpers: file-kind codes, file records, cache keys, text and number
 * conversions, path handling, rectangle fitting, and file and folder operations. Pure routines are
 * checked against literal expectations or tables from the oracle header. Path compaction is
 * checked with a character-count measure and then with real font metrics, which needs the UI test
 * harness started. File tests run in a scratch folder, and any dialog that has no scripted answer
 * is reported as a failure.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/file_record_comp.h"
#include "catalogue/lm_types.h"
#include "catalogue/tests/lm_types_oracle_cases.h"
#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/format_settings.h"
#include "framework/graphics.h"
#include "framework/std_controls.h"
#include "framework/string_list.h"
#include "framework/testing/ui_test.h"
#include "framework/tests/scratch_folder.h"

namespace {

// Writes Content through a string list into Name, creating or replacing the file; the tests only
// need the file to exist or have a given size.
void Touch(const std::string& Name, const std::string& Content = "x") {
    TStringList lines;
    lines.SetText(Content);
    lines.SaveToFile(Name);
}

}  // namespace

// Stored codes 1 to 5, 8 and 9 map both ways and each kind has a fixed caption.
TEST(CatalogueKinds, StoredCodesPutVideoBeforeSoundAndReadUnknownCodesAsNone) {
    const struct {
        Integer code;
        TLMFileTypes kind;
        const char* caption;
    } cases[] = {
        {1, lmImage, "Image file"},   {2, lmText, "Text file"},     {3, lmVideo, "Video file"},
        {4, lmSound, "Sound file"},   {5, lmOffice, "Office file"}, {8, lmCustom, "Custom file"},
        {9, lmOther, "Other file"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IntToLMFileType(c.code), c.kind) << c.code;
        EXPECT_EQ(LMFileTypeToInt(c.kind), c.code) << c.code;
        EXPECT_EQ(LMFileTypeToStr(c.kind), c.caption);
    }
    // The gaps 6 and 7, zero, values past 9 and negatives all read as lmnone, which is written
    // back as -1.
    for (Integer code : {0, 6, 7, 10, -1, -5}) EXPECT_EQ(IntToLMFileType(code), lmnone) << code;
    EXPECT_EQ(LMFileTypeToInt(lmnone), -1);
    EXPECT_EQ(LMFileTypeToStr(lmnone), "Unknown file");
}

TEST(CatalogueRecords, ClearingKeepsTheKeyAndFillingFromAPathSetsOnlyTheNameParts) {
    TFileRecord rec;
    rec.FileID = rec.PathID = rec.StorageMethod = -5;
    rec.KeyID = 42;
    rec.Name = rec.Path = rec.FullName = rec.OriginalExtension = "x";
    rec.FileType = lmImage;
    rec.RefInDB = rec.NewlyCreatedFile = rec.FileHasChanged = rec.HasFalseExtension = true;
    // Every field returns to its default except KeyID, so the result equals a default record with
    // only KeyID set to 42.
    ClearFileRecord(rec);
    TFileRecord cleared;
    cleared.KeyID = 42;
    EXPECT_EQ(rec, cleared);

    rec.FileID = 7;
    rec.PathID = 3;
    // Fills FullName, Name and Path (with its trailing delimiter) and resets PathID to -1; FileID
    // 7 and KeyID 42 are kept.
    FileRecordFromPath(rec, "/photos/2020/a.jpg");
    EXPECT_EQ(rec.FullName, "/photos/2020/a.jpg");
    EXPECT_EQ(rec.Name, "a.jpg");
    EXPECT_EQ(rec.Path, "/photos/2020/");
    EXPECT_EQ(rec.PathID, -1);
    EXPECT_EQ(rec.FileID, 7);
    EXPECT_EQ(rec.KeyID, 42);

    // Clearing through the component also drops the changed flag and keeps KeyID, which gives the
    // same record as ClearFileRecord.
    TFileRecordComp comp(nullptr);
    comp.SetRecord(rec);
    comp.SetFileHasChanged(true);
    comp.Clear();
    TFileRecord back;
    comp.GetRecord(back);
    EXPECT_EQ(back, cleared);
}

TEST(CatalogueCacheKey, HashesAndKeysMatchTheOracle) {
    for (const TKeyCase& c : kKeyCases) {
        SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.Date));
        EXPECT_EQ(NameHash31(c.Name), c.Hash31);
        EXPECT_EQ(NameWordSumHash(c.Name), c.WordSum);
        EXPECT_EQ(MakeCacheKey(c.Name, c.Date), c.Key);
    }
    // An empty name hashes to zero under both hashes, and with date 0 its key is "0F0".
    EXPECT_EQ(NameHash31(""), 0u);
    EXPECT_EQ(NameWordSumHash(""), 0u);
    EXPECT_EQ(MakeCacheKey("", 0), "0F0");
}

TEST(CatalogueCacheKey, TheDateTakesTheUsersDecimalSeparator) {
    // FormatSettings is global, so it is saved and then restored; EXPECT does not abort the test,
    // so the restore always runs.
    const TFormatSettings saved = FormatSettings;
    FormatSettings.DecimalSeparator = ',';
    // The only comma in the expected key comes from the separator set above, which shows that the
    // date is formatted through FormatSettings.
    EXPECT_EQ(MakeCacheKey("abc", 45000.25), "96354000,25000F610");
    FormatSettings = saved;
}

TEST(CatalogueTexts, BooleansReadOnlyTrueAndFalseInAnyCase) {
    struct Case {
        const char* text;
        bool def;
        bool expected;
    } cases[] = {
        {"true", false, true},  {"TRUE", false, true}, {"False", true, false}, {"fAlSe", true, false},
        {"yes", true, true},    {"no", true, true},    {"", false, false},     {" True", false, false},
        {"1", false, false},    {"0", true, true},
    };
    // Only "true" and "false" are read, in any letter case. "yes", "1", "0", "" and " True" with
    // its leading space all return the default.
    for (const Case& c : cases) EXPECT_EQ(TextToBoolDef(c.text, c.def), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(BoolToText(true), "True");
    EXPECT_EQ(BoolToText(false), "False");
}

TEST(CatalogueTexts, IntegerRangeKeepsBothEndsAndRejectsTheRest) {
    EXPECT_EQ(StrToIntRange("580", 100, 600, 1), 580);
    EXPECT_EQ(StrToIntRange("100", 100, 600, 1), 100);
    EXPECT_EQ(StrToIntRange("600", 100, 600, 1), 600);
    EXPECT_EQ(StrToIntRange("99", 100, 600, 1), 1);
    EXPECT_EQ(StrToIntRange("601", 100, 600, 1), 1);
    EXPECT_EQ(StrToIntRange("abc", 100, 600, 1), 1);
    EXPECT_EQ(StrToIntRange("", 100, 600, 1), 1);
    EXPECT_EQ(StrToIntRange("99999999999", 0, 0x7FFFFFFF, 7), 7);
}

// At level 1, 1500000 / 1048576 = 1.43 gives "1.43 MB", and 10485247 bytes (9.9995 MB) rounds to
// "10.00 MB". An exact 10 MB prints with no decimals. 1048575 is one byte short of a MB, so it
// stays "1024 KB". Levels 3 and 4 print every byte with thousands separators.
TEST(CatalogueTexts, FileSizesByDetailLevel) {
    const struct {
        Int64 size;
        Integer level;
        const char* text;
    } cases[] = {
        {999, 1, "999 bytes"},         {1234, 1, "1 KB"},
        {1500000, 1, "1.43 MB"},       {10485760, 1, "10 MB"},
        {10485247, 1, "10.00 MB"},     {1234567, 3, "1,234,567 bytes"},
        {12345678, 3, "12,345,678 bytes"}, {0, 1, "0 bytes"},
        {0, 0, "0 KB"},                {999999, 1, "977 KB"},
        {5000000000LL, 1, "4768 MB"},  {1048575, 1, "1024 KB"},
        {5368709128LL, 4, "5,368,709,128 bytes"}, {-123456, 3, "-123,456 bytes"},
    };
    for (const auto& c : cases) EXPECT_EQ(FileSizeToStr(c.size, c.level), c.text) << c.size << " at " << c.level;
}

TEST(CatalogueTexts, SmallTextAndNumberRoutines) {
    EXPECT_EQ(MoveCopyWord(true, true), "Move");
    EXPECT_EQ(MoveCopyWord(false, false), "copy");
    Integer n = 3;
    // n starts at the limit 3 and wraps to 0; the next call steps it to 1.
    IncWrap(n, 3);
    EXPECT_EQ(n, 0);
    IncWrap(n, 3);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(LargerOf(-2, 5), 5);
    EXPECT_EQ(SmallerOf(-2, 5), -2);
    EXPECT_EQ(PercentOf(250, 40), 100);
    // 2000000000 * 50 does not fit in 32 bits, yet the result is exact.
    EXPECT_EQ(PercentOf(2000000000, 50), 1000000000);
    // Division truncates toward zero, so -1/3 gives -33; a zero divisor yields 0 rather than
    // failing.
    EXPECT_EQ(PercentRatio(1, 3), 33);
    EXPECT_EQ(PercentRatio(-1, 3), -33);
    EXPECT_EQ(PercentRatio(5, 0), 0);

    // Removal repeats on the result: "aabbab" loses both "ab" to become "ab", which then goes too.
    // An empty pattern leaves the text as it is.
    EXPECT_EQ(RemoveAllSubstr("aabbab", "ab"), "");
    EXPECT_EQ(RemoveAllSubstr("x--y", "-"), "xy");
    EXPECT_EQ(RemoveAllSubstr("abc", ""), "abc");
    // Counts characters, not bytes: dropping g, r and ö leaves "ße" even though ö takes two bytes.
    EXPECT_EQ(DeleteLeadingChars("größe", 3), "ße");
    EXPECT_EQ(DeleteLeadingChars("abc", 0), "abc");
    EXPECT_EQ(DeleteLeadingChars("abc", 9), "");
    EXPECT_EQ(TextAfter("key=value", "="), "value");
    EXPECT_EQ(TextAfter("no separator", "="), "no separator");

    const struct {
        const char* text;
        const char* items;
    } lists[] = {
        {"", ""}, {";", ""}, {"a;b", "a|b|"}, {"a;b;", "a|b|"}, {"a;;b", "a||b|"}, {";a", "|a|"},
    };
    // Each item is followed by the new delimiter. A trailing ';' adds no empty item, but an empty
    // item between delimiters is kept.
    for (const auto& c : lists) EXPECT_EQ(ReplaceDelimiter(c.text, ';', "|"), c.items) << c.text;
    EXPECT_EQ(DelimitedToLines("a,b", ','), "a\r\nb\r\n");
}

TEST(CataloguePaths, NamePartsAndDelimiters) {
    // Only the last dot of the name counts, and a dot in a folder name such as "a.d" is ignored.
    EXPECT_EQ(ExtractExtNoDot("/a/b.tar.gz"), "gz");
    EXPECT_EQ(ExtractExtNoDot("/a/b"), "");
    EXPECT_EQ(ExtractNameNoExt("/a.d/b.jpg"), "b");
    EXPECT_EQ(ExtractNameNoExt("/a.d/b"), "b");
    EXPECT_EQ(ReplaceExtension("/a.d/b.jpg", ".png"), "/a.d/b.png");
    EXPECT_EQ(ReplaceExtension("/a.d/b", "_1"), "/a.d/b_1");
    // Both '/' and '\' count as delimiters. An empty path gets none added, and only one trailing
    // delimiter is removed.
    EXPECT_EQ(AddTrailingDelimiter(""), "");
    EXPECT_EQ(AddTrailingDelimiter("/x/"), "/x/");
    EXPECT_EQ(AddTrailingDelimiter("C:\\x\\"), "C:\\x\\");
    EXPECT_EQ(AddTrailingDelimiter("/x"), "/x/");
    EXPECT_EQ(RemoveTrailingDelimiter("/x//"), "/x/");
    EXPECT_EQ(RemoveTrailingDelimiter("x\\"), "x");
    EXPECT_EQ(GetShortPath("/a b/c"), "/a b/c");
}

TEST(CatalogueGeometry, FittedRectanglesMatchTheOracle) {
    for (const TFitCase& c : kFitCases) {
        const TRect r =
            FitRectInBox(c.W, c.H, c.BoxW, c.BoxH, c.Left, c.Top, c.Stretch, c.Shrink, c.CenterV, c.CenterH);
        EXPECT_EQ((std::array<Integer, 4>{r.Left, r.Top, r.Right, r.Bottom}),
                  (std::array<Integer, 4>{c.Expected[0], c.Expected[1], c.Expected[2], c.Expected[3]}))
            << c.W << "x" << c.H << " in " << c.BoxW << "x" << c.BoxH;
    }
}

// The width here is the byte count. At 19, "/home" becomes "/..." (19 bytes). Below 10 the leading
// slash goes, and below 9 only the name is left, even at width 0.
TEST(CataloguePaths, CompactionShortensLeadingLevelsUntilTheNameFits) {
    auto chars = [](const std::string& s) { return Integer(s.size()); };
    const std::string path = "/home/ann/pics/a.jpg";
    const struct {
        Integer width;
        const char* text;
    } cases[] = {
        {20, "/home/ann/pics/a.jpg"}, {19, "/.../ann/pics/a.jpg"}, {15, "/.../pics/a.jpg"},
        {10, "/.../a.jpg"},           {9, ".../a.jpg"},            {8, "a.jpg"},
        {0, "a.jpg"},
    };
    for (const auto& c : cases) EXPECT_EQ(CompactPath(path, c.width, chars, false), c.text) << c.width;
    EXPECT_EQ(CompactPath("relative/dir/x", 9, chars, false), ".../dir/x");
    // A text that is no path loses its end instead.
    EXPECT_EQ(CompactPath("Holiday pictures", 9, chars, true), "Holiday..");
    EXPECT_EQ(CompactPath("größe", 5, chars, true), "gr..");
    EXPECT_EQ(CompactPath("ab", 1, chars, true), "..");
}

TEST(CataloguePaths, CompactionMeasuresInTheWindowsFont) {
    // Fonts and controls need the UI harness started first.
    uitest::Start();
    TLabel label(nullptr);
    label.GetFont()->SetSize(9);
    TBitmap measure;
    measure.GetCanvas()->GetFont()->Assign(label.GetFont());
    // The width is measured on a bitmap canvas with the label's font, so it should match what
    // CompactPathToWidth measures.
    const Integer width = measure.GetCanvas()->TextWidth("/.../d/name.jpg");
    const std::string path = "/a/b/c/d/name.jpg";
    EXPECT_EQ(CompactPathToWidth(&label, path, width), "/.../d/name.jpg");
    label.SetWidth(width);
    // CompactPathToWindow takes its width from the label itself.
    EXPECT_EQ(CompactPathToWindow(&label, path), "/.../d/name.jpg");
    // In a larger font the same width holds less.
    label.GetFont()->SetSize(18);
    EXPECT_EQ(CompactPathToWidth(&label, path, width), "name.jpg");
    EXPECT_EQ(CompactPathToWidth(&label, "not a path", 0), "..");
}

class CatalogueFiles : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        // A dialog raised without a queued answer fails the test instead of blocking it.
        dialogs_.OnUnexpected = [](const TDialogRequest& r) { ADD_FAILURE() << "unexpected dialog: " << r.Text; };
    }
    TScriptedDialogs dialogs_;
};

TEST_F(CatalogueFiles, AttributesOfMissingFilesCountAsReadOnly) {
    Touch(dir_ + ".hidden");
    bool ro = true, hidden = false, system = true, archive = true;
    // Missing flags come back cleared, and the dot-named file reports hidden.
    EXPECT_TRUE(GetFileAttributeFlags(dir_ + ".hidden", ro, hidden, system, archive));
    EXPECT_FALSE(ro);
    EXPECT_TRUE(hidden);
    EXPECT_FALSE(system);
    EXPECT_FALSE(archive);
    bool untouched = true;
    // On a missing file the call fails and leaves all four flags unchanged; IsFileReadOnly treats
    // a missing file as read-only.
    EXPECT_FALSE(GetFileAttributeFlags(dir_ + "missing", untouched, untouched, untouched, untouched));
    EXPECT_TRUE(untouched);
    EXPECT_TRUE(IsFileReadOnly(dir_ + "missing"));
    EXPECT_FALSE(IsFileReadOnly(dir_ + ".hidden"));
}

TEST_F(CatalogueFiles, UniqueNamesCountOnFromTwo) {
    // Number 1 keeps the name; other numbers are inserted as "_N" before the extension.
    EXPECT_EQ(NumberedFileName("/a/b.txt", 1), "/a/b.txt");
    EXPECT_EQ(NumberedFileName("/a/b.txt", 12), "/a/b_12.txt");
    EXPECT_EQ(NumberedFileName("/a/b", 2), "/a/b_2");
    EXPECT_EQ(UniqueFileName(dir_ + "b.txt"), dir_ + "b.txt");
    Touch(dir_ + "b.txt");
    EXPECT_EQ(UniqueFileName(dir_ + "b.txt"), dir_ + "b_2.txt");
    Touch(dir_ + "b_2.txt");
    EXPECT_EQ(UniqueFileName(dir_ + "b.txt"), dir_ + "b_3.txt");
    ASSERT_TRUE(ForceDirectories(dir_ + "d"));
    // A taken folder name also gets "_2", while a free name is returned as it is.
    EXPECT_EQ(UniqueDirectoryName(dir_ + "d"), dir_ + "d_2");
    EXPECT_EQ(UniqueDirectoryName(dir_ + "e"), dir_ + "e");
}

TEST_F(CatalogueFiles, VerifiedCopiesReplaceTheTargetAndRefuseTheSourceItself) {
    std::string big(200000, 'q');
    Touch(dir_ + "src", big);
    Touch(dir_ + "dst", "old");
    ASSERT_TRUE(CopyFileVerified(dir_ + "src", dir_ + "dst"));
    EXPECT_EQ(FileSize(dir_ + "dst"), FileSize(dir_ + "src"));

    // The same file under another name (a link) would be emptied by a copy onto itself.
    ASSERT_EQ(symlink((dir_ + "src").c_str(), (dir_ + "alias").c_str()), 0);
    const Int64 size = FileSize(dir_ + "src");
    EXPECT_FALSE(CopyFileVerified(dir_ + "src", dir_ + "alias"));
    EXPECT_FALSE(CopyFileVerified(dir_ + "src", dir_ + "src"));
    EXPECT_EQ(FileSize(dir_ + "src"), size);

    EXPECT_FALSE(CopyFileVerified(dir_ + "missing", dir_ + "x"));
    EXPECT_FALSE(FileExists(dir_ + "x"));
    // A target whose folder does not exist fails rather than creating the folder.
    EXPECT_FALSE(CopyFileVerified(dir_ + "src", dir_ + "no/such/folder/x"));
}

TEST_F(CatalogueFiles, FolderChainsAreMadeAfterAskingAndUndoneOnFailure) {
    const std::string question = "The directory, " + dir_ + "a/b/c does not exist.  Would you like to create it?";
    dialogs_.Answer(mrCancel);
    // A cancelled prompt creates nothing, not even the first level.
    EXPECT_FALSE(ForceDirectoriesPrompt(dir_ + "a/b/c", true));
    EXPECT_EQ(dialogs_.Requests().at(0).Text, question);
    EXPECT_FALSE(DirectoryExists(dir_ + "a"));

    dialogs_.Answer(mrOk);
    EXPECT_TRUE(ForceDirectoriesPrompt(dir_ + "a/b/c", true));
    EXPECT_TRUE(DirectoryExists(dir_ + "a/b/c"));
    // A trailing delimiter on an existing chain still succeeds.
    EXPECT_TRUE(ForceDirectoriesPrompt(dir_ + "a/b/c/", false));

    // The third level cannot be made (its name is too long): the two made before it go again.
    const std::string bad = dir_ + "n1/n2/" + std::string(300, 'x') + "/n4";
    dialogs_.Answer(mrOk);
    EXPECT_FALSE(ForceDirectoriesPrompt(bad, false));
    EXPECT_EQ(dialogs_.Requests().back().Text,
              "An error was encountered whilst trying to create the directory, " + bad);
    EXPECT_FALSE(DirectoryExists(dir_ + "n1"));

    EXPECT_FALSE(ForceDirectoriesPrompt("/", true));
    EXPECT_FALSE(ForceDirectoriesPrompt("", true));
    // Every queued answer has been used, so the calls with "/" and "" used none of them.
    EXPECT_EQ(dialogs_.Pending(), 0u);
}

TEST_F(CatalogueFiles, LongPathsAreTheExpandedPathWhenEveryLevelExists) {
    ASSERT_TRUE(ForceDirectories(dir_ + "Sub/Dir"));
    const std::string folder = ExcludeTrailingPathDelimiter(dir_);
    EXPECT_EQ(GetLongPath(dir_ + "Sub/./x/../Dir/"), folder + "/Sub/Dir");
    // "sub" does not exist on this case-sensitive system, so the path comes back unexpanded.
    EXPECT_EQ(GetLongPath(dir_ + "sub/Dir"), dir_ + "sub/Dir");
    EXPECT_EQ(GetLongPath("/"), "/");
    EXPECT_EQ(GetLongPath(""), "");
}

TEST_F(CatalogueFiles, ShellLinksAreNumberedWhenTheNameIsTaken) {
    Touch(dir_ + "target.txt");
    EXPECT_TRUE(CreateShellLink(dir_ + "target.txt", dir_ + "My file"));
    EXPECT_TRUE(CreateShellLink(dir_ + "target.txt", dir_ + "My file.lnk"));
    EXPECT_TRUE(CreateShellLink(dir_ + "target.txt", dir_ + "My file.txt"));
    // ".lnk" replaces or supplies the extension, and a name that is already taken gets "(1)", then
    // "(2)". The links here are symbolic links to the target.
    for (const char* name : {"My file.lnk", "My file(1).lnk", "My file(2).lnk"}) {
        char buffer[512] = {};
        ASSERT_GT(readlink((dir_ + name).c_str(), buffer, sizeof buffer - 1), 0) << name;
        EXPECT_EQ(std::string(buffer), dir_ + "target.txt");
    }
    EXPECT_FALSE(CreateShellLink(dir_ + "target.txt", dir_ + "missing/x"));
}
