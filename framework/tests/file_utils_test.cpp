/*
 * Checks the path, file-system, date, command-line and file-URL helpers against the behaviour the
 * tests spell out. Pure string helpers are run over tables of cases. The FileSystemTest fixture
 * builds files in the scratch folder dir_ and adds the shortcuts Make, Read and Found; Found wraps
 * the FindFirst, FindNext and FindClose sequence that every search ends with. Tests that replace
 * the command line first copy the ParamStr values and put them back with SetCommandLine at the
 * end, so later tests still see the real arguments.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "framework/date_time.h"
#include "framework/exceptions.h"
#include "framework/file_url.h"
#include "framework/file_utils.h"
#include "framework/testing/tool_run.h"
#include "framework/tests/scratch_folder.h"

namespace {

// dir_ is joined to names by plain concatenation, so it has to end in a path delimiter.
class FileSystemTest : public ScratchFolderTest {
protected:
    // Binary mode writes the bytes unchanged, and an existing file is truncated. The unnamed
    // stream is flushed and closed at the end of the statement, before the path is returned.
    std::string Make(const std::string& name, const std::string& content = "") {
        std::ofstream(dir_ + name, std::ios::binary) << content;
        return dir_ + name;
    }
    // Reads the whole file as bytes; a missing file gives an empty string because the failed
    // stream yields no characters.
    std::string Read(const std::string& name) {
        std::ifstream in(dir_ + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Names FindFirst/FindNext report for Path.
    std::set<std::string> Found(const std::string& path, Integer attr, Integer* firstResult = nullptr) {
        std::set<std::string> names;
        TSearchRec f;
        // The first result is handed out before the loop, so tests can check the error code of a
        // search that finds nothing.
        Integer rc = FindFirst(path, attr, f);
        if (firstResult) *firstResult = rc;
        // Zero means an entry was found, and any other code such as ERROR_NO_MORE_FILES ends the
        // loop. The set makes the order of entries irrelevant.
        for (Integer r = rc; r == 0; r = FindNext(f)) names.insert(f.Name);
        // Runs also after a failed FindFirst, which gives one cleanup path for both outcomes.
        FindClose(f);
        return names;
    }
};

}  // namespace

// The extension starts at the last point after the final delimiter, so "a.b/c" has none. A leading
// point counts, so ".bashrc" is all extension and ChangeFileExt replaces the whole name.
TEST(PathParts, ExtensionsComeFromTheLastPointOfTheNamePart) {
    struct Case {
        const char* name;
        const char* ext;
        const char* changed;  // ChangeFileExt(name, ".new")
    } cases[] = {
        {"a.b/c", "", "a.b/c.new"},
        {".bashrc", ".bashrc", ".new"},
        {"x.tar.gz", ".gz", "x.tar.new"},
        {"/photos/IMG.JPG", ".JPG", "/photos/IMG.new"},
        {"noext", "", "noext.new"},
        {"dir.d/", "", "dir.d/.new"},
        {"file.", ".", "file.new"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
        EXPECT_EQ(ChangeFileExt(c.name, ".new"), c.changed) << c.name;
    }
    // An empty new extension drops the old one together with its point.
    EXPECT_EQ(ChangeFileExt("x.jpg", ""), "x");
}

// ExtractFilePath keeps the trailing delimiter ("/a/") while ExtractFileDir drops it, except at
// the root, where "/b" gives "/". IsPathDelimiter counts from 1 here: in "a/b", index 2 is the
// '/'.
TEST(PathParts, NamesFoldersAndDelimiters) {
    EXPECT_EQ(ExtractFileName("/a/b.txt"), "b.txt");
    EXPECT_EQ(ExtractFileName("b"), "b");
    EXPECT_EQ(ExtractFileName("/a/"), "");
    EXPECT_EQ(ExtractFilePath("/a/b.txt"), "/a/");
    EXPECT_EQ(ExtractFilePath("b"), "");
    EXPECT_EQ(ExtractFileDir("/a/b.txt"), "/a");
    EXPECT_EQ(ExtractFileDir("/b"), "/");
    EXPECT_EQ(ExtractFileDir("b"), "");
    EXPECT_EQ(ExtractFileDrive("/x"), "/");
    EXPECT_EQ(ExtractFileDrive("x"), "");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingBackslash("/a/"), "/a/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
    EXPECT_EQ(ExcludeTrailingBackslash("/"), "/");
    EXPECT_TRUE(IsPathDelimiter("a/b", 2));
}

// The path moves only when it equals Old or lies below it, comparing whole names exactly and
// ignoring a trailing delimiter on Old. The path keeps its own trailing delimiter, so "/a/b" with
// New "/x/" becomes "/x".
TEST(PathParts, APathFollowsItsFolderOnlyFromTheFolderItself) {
    const struct {
        const char *Path, *Old, *New, *Moved;
    } cases[] = {
        {"/a/b/c.jpg", "/a/b", "/x/y", "/x/y/c.jpg"},
        {"/a/b/", "/a/b/", "/x", "/x/"},
        {"/a/b", "/a/b/", "/x/", "/x"},
        {"/a/b/d/e/", "/a/b", "/a/B", "/a/B/d/e/"},
        {"/a/bc/c.jpg", "/a/b", "/x", nullptr},  // a sibling whose name begins alike
        {"/a/B/c.jpg", "/a/b", "/x", nullptr},  // names compare exactly
        {"/a/c.jpg", "/a/b", "/x", nullptr},
        {"/a/b/c.jpg", "/", "/x", nullptr},  // the root is never renamed
        {"/a/b/c.jpg", "", "/x", nullptr},
    };
    for (const auto& c : cases) {
        std::string path = c.Path;
        // The return value must say whether the path moved, and on false the path must be left
        // untouched.
        EXPECT_EQ(MovePathWithFolder(path, c.Old, c.New), c.Moved != nullptr) << c.Path << " " << c.Old;
        EXPECT_EQ(path, c.Moved ? c.Moved : c.Path);
    }
}

// Repeated delimiters, "." and ".." are collapsed and a trailing delimiter is kept; ".." above the
// root stays at the root, and a relative name gets the current folder in front.
TEST(PathParts, ExpandAndRelativePaths) {
    EXPECT_EQ(ExpandFileName("/a//b/../c/./"), "/a/c/");
    EXPECT_EQ(ExpandFileName("/../x/.."), "/");
    EXPECT_EQ(ExpandFileName(""), "");
    EXPECT_EQ(ExpandFileName("x/../y/./z"), IncludeTrailingPathDelimiter(GetCurrentDir()) + "y/z");
    // The base is the folder of the first argument, everything up to its last delimiter, so
    // "/a/b/x" and "/a/b/y" give "y".
    EXPECT_EQ(ExtractRelativePath("/a/b/x.txt", "/a/c/d.txt"), "../c/d.txt");
    EXPECT_EQ(ExtractRelativePath("/a/b/", "/a/b/c/d"), "c/d");
    EXPECT_EQ(ExtractRelativePath("/a/b/x", "/a/b/y"), "y");
    // With a relative base, the target comes back unchanged.
    EXPECT_EQ(ExtractRelativePath("rel/x", "/abs/y"), "/abs/y");
}

// Masks take *, ? and [range] or [!range] sets; case is ignored also for the non-ASCII pair, and
// an unclosed "[" is matched literally. "*.*" needs a point, and "*a*a*a*" needs three a's.
TEST(PathParts, MatchesMaskIgnoresCase) {
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    } cases[] = {
        {"Photo.JPG", "*.jpg", true},       {"a.jpeg", "*.jpg", false},        {"abc", "a?c", true},
        {"ac", "a?c", false},               {"file1.txt", "file[0-9].txt", true}, {"filex.txt", "file[!0-9].txt", true},
        {"file5.txt", "file[!0-9].txt", false}, {"x", "*", true},              {"\xC3\x84" "BC.txt", "\xC3\xA4" "bc.*", true},
        {"a[b", "a[b", true},               {"abc", "*.*", false},             {"a.b.c", "*.c", true},
        {"aaa", "*a*a*a*", true},           {"aa", "*a*a*a*", false},
    };
    for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

// RenameFile refuses to overwrite and reports EEXIST. It also renames folders, fails for a file
// onto an existing folder, and fails for a missing source.
TEST_F(FileSystemTest, RenameFileNeverReplacesAnExistingFile) {
    Make("a", "first");
    Make("b", "second");
    // Clearing errno first proves that the EEXIST comes from RenameFile.
    errno = 0;
    EXPECT_FALSE(RenameFile(dir_ + "a", dir_ + "b"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(Read("a"), "first");
    EXPECT_EQ(Read("b"), "second");
    EXPECT_TRUE(RenameFile(dir_ + "a", dir_ + "c"));
    EXPECT_FALSE(FileExists(dir_ + "a"));
    EXPECT_EQ(Read("c"), "first");
    ASSERT_TRUE(CreateDir(dir_ + "sub"));
    EXPECT_FALSE(RenameFile(dir_ + "c", dir_ + "sub"));
    EXPECT_TRUE(RenameFile(dir_ + "sub", dir_ + "sub2"));
    EXPECT_TRUE(DirectoryExists(dir_ + "sub2"));
    EXPECT_FALSE(RenameFile(dir_ + "missing", dir_ + "d"));
}

// Attributes come from the file itself: a name starting with a point is faHidden, no write
// permission is faReadOnly, a folder is faDirectory, and a missing path gives -1.
TEST_F(FileSystemTest, AttributesOfDotFilesFoldersAndReadOnlyFiles) {
    Make(".hidden");
    Make("plain");
    Make("ro");
    // 0444 removes every write bit, which is what makes the file read-only.
    chmod((dir_ + "ro").c_str(), 0444);
    CreateDir(dir_ + "sub");
    CreateDir(dir_ + ".cfg");
    EXPECT_EQ(FileGetAttr(dir_ + ".hidden"), faHidden);
    EXPECT_EQ(FileGetAttr(dir_ + "plain"), 0);
    EXPECT_EQ(FileGetAttr(dir_ + "ro"), faReadOnly);
    EXPECT_EQ(FileGetAttr(dir_ + "sub"), faDirectory);
    // A trailing delimiter on a folder name is accepted.
    EXPECT_EQ(FileGetAttr(dir_ + ".cfg/"), faDirectory | faHidden);
    EXPECT_EQ(FileGetAttr(dir_ + "missing"), -1);
    EXPECT_TRUE(FileIsReadOnly(dir_ + "ro"));

    // Read-only toggles write permission; a read-only file cannot be deleted.
    EXPECT_EQ(FileSetAttr(dir_ + "plain", faReadOnly | faArchive), 0);
    EXPECT_EQ(FileGetAttr(dir_ + "plain"), faReadOnly);
    EXPECT_FALSE(DeleteFile(dir_ + "plain"));
    EXPECT_TRUE(FileExists(dir_ + "plain"));
    EXPECT_EQ(FileSetAttr(dir_ + "plain", 0), 0);
    EXPECT_EQ(FileGetAttr(dir_ + "plain"), 0);
    EXPECT_EQ(FileSetAttr(dir_ + "ro", 0), 0);
    EXPECT_EQ(FileGetAttr(dir_ + "ro"), 0);

    // Hidden follows the name and cannot be set or cleared.
    EXPECT_EQ(FileSetAttr(dir_ + "plain", faHidden | faReadOnly), ERROR_ACCESS_DENIED);
    EXPECT_EQ(FileGetAttr(dir_ + "plain"), 0);
    EXPECT_EQ(FileSetAttr(dir_ + ".hidden", 0), ERROR_ACCESS_DENIED);
    // faHidden matches the dotted name, so it is no change and the request succeeds.
    EXPECT_EQ(FileSetAttr(dir_ + ".hidden", faHidden | faReadOnly), 0);
    EXPECT_EQ(FileGetAttr(dir_ + ".hidden"), faHidden | faReadOnly);
    EXPECT_EQ(FileSetAttr(dir_ + "missing", 0), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileSystemTest, FindFirstFiltersByMaskAndAttributes) {
    Make("a.jpg", "12345");
    Make("B.JPG");
    Make(".c.jpg");
    Make("d.txt");
    Make("noext");
    Make("ro.jpg");
    chmod((dir_ + "ro.jpg").c_str(), 0444);
    CreateDir(dir_ + "sub.jpg");

    // With attr 0 only ordinary files match, read-only ones included. Dotted names need faHidden,
    // folders need faDirectory, and the mask ignores case.
    EXPECT_EQ(Found(dir_ + "*.jpg", 0), (std::set<std::string>{"a.jpg", "B.JPG", "ro.jpg"}));
    EXPECT_EQ(Found(dir_ + "*.jpg", faHidden), (std::set<std::string>{"a.jpg", "B.JPG", "ro.jpg", ".c.jpg"}));
    EXPECT_EQ(Found(dir_ + "*.JPG", faDirectory),
              (std::set<std::string>{"a.jpg", "B.JPG", "ro.jpg", "sub.jpg"}));
    // faAnyFile also reports "." and "..". Here "*.*" also finds "noext", unlike MatchesMask,
    // which rejects "abc" for that mask.
    EXPECT_EQ(Found(dir_ + "*.*", faAnyFile),
              (std::set<std::string>{".", "..", "a.jpg", "B.JPG", ".c.jpg", "d.txt", "noext", "ro.jpg", "sub.jpg"}));
    EXPECT_EQ(Found(dir_ + "noext.*", 0), (std::set<std::string>{"noext"}));
    EXPECT_EQ(Found(dir_ + "?.txt", 0), (std::set<std::string>{"d.txt"}));

    // The error codes tell a search with no match apart from a missing folder.
    Integer rc = 0;
    EXPECT_TRUE(Found(dir_ + "*.png", faAnyFile, &rc).empty());
    EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(Found(dir_ + "missing/*.*", faAnyFile, &rc).empty());
    EXPECT_EQ(rc, ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(Found(dir_ + "nothing.txt", faAnyFile, &rc).empty());
    EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);

    TSearchRec f;
    // A plain name finds that one entry. The record carries Size, Attr and a Time equal to
    // FileAge, plus the raw FindData, and then FindNext reports ERROR_NO_MORE_FILES.
    ASSERT_EQ(FindFirst(dir_ + "a.jpg", 0, f), 0);
    EXPECT_EQ(f.Name, "a.jpg");
    EXPECT_EQ(f.Size, 5);
    EXPECT_EQ(f.Attr, 0);
    EXPECT_EQ(f.Time, FileAge(dir_ + "a.jpg"));
    EXPECT_EQ(f.FindData.nFileSizeLow, 5u);
    EXPECT_EQ(FindNext(f), ERROR_NO_MORE_FILES);
    FindClose(f);
}

// An existing name is matched as it stands before any wildcards in it are applied, so "star*.txt"
// does not also find "starry.txt".
TEST_F(FileSystemTest, FindFirstTakesAnExistingNameLiterally) {
    Make("star*.txt");
    Make("starry.txt");
    EXPECT_EQ(Found(dir_ + "star*.txt", 0), (std::set<std::string>{"star*.txt"}));
    EXPECT_EQ(Found(dir_ + "sta?ry.txt", 0), (std::set<std::string>{"starry.txt"}));
}

TEST(FindFirstRoot, TheRootHasNoDotEntries) {
    // Every entry of the root is found, and nothing else: an empty search fails too.
    std::set<std::string> found, listed;
    TSearchRec f;
    for (Integer r = FindFirst("/*", faAnyFile, f); r == 0; r = FindNext(f)) found.insert(f.Name);
    FindClose(f);
    // std::filesystem lists the root without dot entries, so equal sets show that FindFirst adds
    // none.
    for (const auto& entry : std::filesystem::directory_iterator("/")) listed.insert(entry.path().filename().string());
    // Guards against two empty sets passing the comparison.
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(found, listed);
    EXPECT_EQ(found.count("."), 0u);
    EXPECT_EQ(found.count(".."), 0u);
}

TEST_F(FileSystemTest, SizesAreSixtyFourBit) {
    const Int64 size = (Int64(5) << 30) + 123;  // a sparse file past 4 GiB
    int fd = open((dir_ + "big").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // ftruncate extends the file without writing any data.
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
    EXPECT_EQ(FileSize(dir_ + "big"), size);
    TSearchRec f;
    ASSERT_EQ(FindFirst(dir_ + "b*", 0, f), 0);
    EXPECT_EQ(f.Size, size);
    // With size 5368709243 bytes, the high DWORD is size / 2^32 = 1 and the low DWORD is size −
    // 4294967296 = 1073741947.
    EXPECT_EQ(f.FindData.nFileSizeHigh, 1u);
    EXPECT_EQ(f.FindData.nFileSizeLow, static_cast<DWORD>(size - (Int64(1) << 32)));
    FindClose(f);
    EXPECT_EQ(FileSize(dir_ + "missing"), -1);
    // A folder has no file size, so it gives -1 like a missing file.
    EXPECT_EQ(FileSize(dir_), -1);
}

TEST_F(FileSystemTest, FileDatesRoundTripInLocalTime) {
    const TDateTime when = 36925 + (4 * 3600 + 5 * 60 + 6) / 86400.0;  // 2001-02-03 04:05:06 local
    // The integer date must round-trip exactly, and the date back to TDateTime within 1e-9 day,
    // about 86 microseconds.
    const Int64 age = DateTimeToFileDate(when);
    std::string name = Make("dated");
    EXPECT_EQ(FileSetDate(name, age), 0);
    EXPECT_EQ(FileAge(name), age);
    EXPECT_NEAR(FileDateToDateTime(FileAge(name)), when, 1e-9);
    TDateTime exact = 0;
    ASSERT_TRUE(FileAge(name, exact));
    EXPECT_NEAR(exact, when, 1e-9);
    // The handle forms read and set the date of an open file, and the change shows up afterwards
    // in FileAge by name.
    Integer fd = FileOpen(name, fmOpenReadWrite);
    ASSERT_NE(fd, INVALID_HANDLE_VALUE);
    EXPECT_EQ(FileGetDate(fd), age);
    EXPECT_EQ(FileSetDate(fd, age + 60), 0);
    FileClose(fd);
    EXPECT_EQ(FileAge(name), age + 60);
    // Folders and missing names both give -1.
    EXPECT_EQ(FileAge(dir_), -1);
    EXPECT_EQ(FileAge(dir_ + "missing"), -1);
    EXPECT_EQ(FileSetDate(dir_ + "missing", age), ERROR_FILE_NOT_FOUND);

    TSearchRec f;
    ASSERT_EQ(FindFirst(name, 0, f), 0);
    EXPECT_EQ(f.Time, age + 60);
    EXPECT_NEAR(f.TimeStamp, FileDateToDateTime(age + 60), 1e-9);
    FILETIME local;
    // FindData keeps the raw write time, which needs FileTimeToLocalFileTime before it matches
    // TimeStamp.
    FileTimeToLocalFileTime(f.FindData.ftLastWriteTime, local);
    EXPECT_NEAR(FileTimeToDateTime(local), f.TimeStamp, 1e-9);
    FindClose(f);
}

TEST_F(FileSystemTest, FoldersAndDeletion) {
    // Every missing level is created, a trailing delimiter is accepted, and an existing folder
    // counts as success. An empty name throws, and a file in the way gives false.
    EXPECT_TRUE(ForceDirectories(dir_ + "a/b/c/"));
    EXPECT_TRUE(DirectoryExists(dir_ + "a/b/c"));
    EXPECT_TRUE(ForceDirectories(dir_ + "a/b"));
    EXPECT_THROW(ForceDirectories(""), EInOutError);
    Make("file");
    EXPECT_FALSE(ForceDirectories(dir_ + "file/sub"));
    EXPECT_FALSE(CreateDir(dir_ + "a"));
    EXPECT_FALSE(RemoveDir(dir_ + "a"));  // not empty
    // DeleteFile refuses a folder.
    EXPECT_FALSE(DeleteFile(dir_ + "a/b/c"));
    EXPECT_TRUE(RemoveDir(dir_ + "a/b/c"));
    EXPECT_TRUE(FileExists(dir_ + "file"));
    // "a" and "a/b" remain, so this shows that FileExists is false for a folder.
    EXPECT_FALSE(FileExists(dir_ + "a"));
    EXPECT_TRUE(DeleteFile(dir_ + "file"));
    EXPECT_FALSE(FileExists(dir_ + "file"));
    EXPECT_FALSE(DeleteFile(dir_ + "file"));
}

TEST_F(FileSystemTest, SameFileFollowsIdentity) {
    std::string a = Make("a"), b = Make("b");
    ASSERT_EQ(link(a.c_str(), (dir_ + "hard").c_str()), 0);
    EXPECT_TRUE(SameFile(a, dir_ + "hard"));
    // "x" does not exist, so the ".." is removed from the name rather than resolved by the file
    // system.
    EXPECT_TRUE(SameFile(a, dir_ + "x/../a"));
    EXPECT_FALSE(SameFile(a, b));
    // Two spellings of a missing file compare equal when they expand to the same path.
    EXPECT_TRUE(SameFile(dir_ + "none", dir_ + "./none"));
}

TEST_F(FileSystemTest, TemporaryNamesAndCurrentFolder) {
    std::string t = GetTempPath();
    EXPECT_EQ(t.back(), '/');
    // Each call creates a new file, and its name starts with the first three characters of the
    // prefix and ends in ".tmp". A missing folder gives an empty string.
    std::string n1 = GetTempFileName(dir_, "lumora"), n2 = GetTempFileName(dir_, "lumora");
    EXPECT_NE(n1, n2);
    EXPECT_TRUE(FileExists(n1));
    EXPECT_EQ(ExtractFileName(n1).substr(0, 3), "lum");
    EXPECT_EQ(ExtractFileExt(n1), ".tmp");
    EXPECT_EQ(GetTempFileName(dir_ + "missing", "x"), "");

    // The old folder is put back so later tests keep their working folder.
    std::string old = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(dir_));
    EXPECT_EQ(IncludeTrailingPathDelimiter(GetCurrentDir()), ExpandFileName(dir_));
    EXPECT_EQ(ExpandFileName("x"), ExpandFileName(dir_) + "x");
    EXPECT_TRUE(SetCurrentDir(old));
    EXPECT_FALSE(SetCurrentDir(dir_ + "missing"));
}

TEST(CommandLine, ProgramAndParameters) {
    EXPECT_EQ(ExtractFileName(ParamStr(0)), "framework_tests");
    EXPECT_EQ(ParamStr(0), ProgramFileName());
    // The values are copied into strings because SetCommandLine replaces what ParamStr returns.
    std::vector<std::string> saved = {ParamStr(0)};
    for (Integer i = 1; i <= ParamCount(); ++i) saved.push_back(ParamStr(i));

    const char* argv[] = {"prog", "one", "two"};
    SetCommandLine(3, argv);
    // ParamCount leaves out the program name, and out-of-range indexes, negative ones included,
    // give "".
    EXPECT_EQ(ParamCount(), 2);
    EXPECT_EQ(ParamStr(2), "two");
    EXPECT_EQ(ParamStr(3), "");
    EXPECT_EQ(ParamStr(-1), "");

    std::vector<const char*> restore;
    // The pointers point into saved, which outlives the SetCommandLine call.
    for (const std::string& a : saved) restore.push_back(a.c_str());
    SetCommandLine(static_cast<int>(restore.size()), restore.data());
}

// Names on the command line are the shell's: relative to the folder the program started in, also
// once the working folder is another (the test environment puts it back after the test).
TEST_F(FileSystemTest, CommandLineNamesAreTakenInTheFolderTheProgramStartedIn) {
    std::vector<std::string> saved = {ParamStr(0)};
    for (Integer i = 1; i <= ParamCount(); ++i) saved.push_back(ParamStr(i));
    ASSERT_TRUE(ForceDirectories(dir_ + "shell/sub"));
    ASSERT_TRUE(ForceDirectories(dir_ + "elsewhere"));
    std::ofstream(dir_ + "shell/photo 1.jpg") << "x";
    std::ofstream(dir_ + "elsewhere/only here.jpg") << "x";
    const std::string shell = ExpandFileName(dir_ + "shell/");
    const struct {
        std::string Param, FileName;
    } cases[] = {
        {"photo 1.jpg", shell + "photo 1.jpg"},
        {"./sub/../photo 1.jpg", shell + "photo 1.jpg"},
        {"sub", shell + "sub"},
        {"sub/", shell + "sub/"},
        {"missing.jpg", shell + "missing.jpg"},
        {"only here.jpg", shell + "only here.jpg"},
        {"/RESET", "/RESET"},
        {shell + "photo 1.jpg", shell + "photo 1.jpg"},
        {"", ""},
    };
    std::vector<const char*> argv{"prog"};
    for (const auto& c : cases) argv.push_back(c.Param.c_str());
    // The order matters: the command line is set while the current folder is shell, and the folder
    // then changes. ParamFileName must still resolve against shell, so "only here.jpg" is expected
    // there, not in elsewhere.
    ASSERT_TRUE(SetCurrentDir(shell));
    SetCommandLine(static_cast<int>(argv.size()), argv.data());
    ASSERT_TRUE(SetCurrentDir(dir_ + "elsewhere"));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ParamFileName(Integer(i + 1)), cases[i].FileName) << cases[i].Param;
    // Index 0 gives the program's own file name.
    EXPECT_EQ(ParamFileName(0), ProgramFileName());

    std::vector<const char*> restore;
    for (const std::string& a : saved) restore.push_back(a.c_str());
    SetCommandLine(static_cast<int>(restore.size()), restore.data());
}

// The path is expanded first, so "." and ".." disappear. Then every byte is percent-encoded except
// "/" and unreserved characters such as "~_-.".
TEST(FileURL, PercentEncodesEveryByteButUnreservedOnes) {
    struct Case {
        const char* Path;
        const char* URL;
    };
    const Case cases[] = {
        {"/home/me/sea.bmp", "file:///home/me/sea.bmp"},
        {"/tmp/a b/#1 100%.jpg", "file:///tmp/a%20b/%231%20100%25.jpg"},
        {"/x/Ünïcödé~_-.png", "file:///x/%C3%9Cn%C3%AFc%C3%B6d%C3%A9~_-.png"},
        {"/q/a?b&c=d;e'f\"g", "file:///q/a%3Fb%26c%3Dd%3Be%27f%22g"},
        {"/a/../b/./c", "file:///b/c"},
    };
    for (const Case& c : cases) EXPECT_EQ(FileNameToURL(c.Path), c.URL) << c.Path;
    // A relative name is taken from the current folder.
    EXPECT_EQ(FileNameToURL("rel.txt"), FileNameToURL(GetCurrentDir() + "/rel.txt"));

    // Python's pathlib writes the same URLs.
    if (std::system("python3 -c pass 2>/dev/null") != 0) GTEST_SKIP() << "python3 is not installed";
    for (const Case& c : cases) {
        // pathlib's pure paths keep ".." as written, so the case that FileNameToURL collapses is
        // left out.
        if (std::string(c.Path).find("..") != std::string::npos) continue;
        const std::string cmd = "python3 -c 'import pathlib,sys; print(pathlib.PurePosixPath(sys.argv[1]).as_uri())' \"$P\"";
        // The path reaches the shell through the variable P, and the double-quoted "$P" expands
        // without further parsing, so quotes and "&" in the names survive.
        setenv("P", c.Path, 1);
        testtools::TToolRun run = testtools::RunTool(cmd);
        unsetenv("P");
        // print ends its output with a newline.
        EXPECT_EQ(run.Output, FileNameToURL(c.Path) + "\n") << c.Path;
    }
}
