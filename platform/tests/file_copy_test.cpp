/*
 * Tests copying and moving files, pending copies and moves, and a few file-query helpers on top of
 * the FileTest fixture's scratch folder. FaultyIO swaps the copier's read and write hooks through
 * SetFileCopyIOForTesting for one scope, which lets the tests inject short reads, errors and
 * silently corrupted writes. Most checks end by listing the folder to show that a failure left the
 * source and the old destination as they were and no stray file behind. Tests that need a second
 * file system or a small private mount skip themselves when none is available.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "framework/file_utils.h"
#include "platform/file_copy.h"
#include "platform/tests/file_fixture.h"

namespace {

// Deterministic bytes that vary with position, so that a lost, shifted or altered byte is likely
// to show in a comparison. For example, byte 1 is 131, and byte 7 is (917 + 1) & 0xFF = 150. Two
// calls with one size always give equal strings, which is why the tests rebuild the expected
// content rather than storing it.
std::string Pattern(size_t Size) {
    std::string s(Size, '\0');
    for (size_t i = 0; i < Size; ++i) s[i] = char((i * 131 + i / 7) & 0xFF);
    return s;
}

// Puts a fault into the copies' I/O for the life of the object.
class FaultyIO {
public:
    // TFileCopyIO holds the read hook first and the write hook second, as the cases below show.
    // The destructor installs an empty one again, so the hooks last only until the object goes out
    // of scope.
    explicit FaultyIO(TFileCopyIO IO) { SetFileCopyIOForTesting(std::move(IO)); }
    ~FaultyIO() { SetFileCopyIOForTesting({}); }
};

// Writes fail with Error once Allowed bytes have gone through.
TFileCopyIO FailWritesAfter(long Allowed, int Error) {
    // The count lives in a shared_ptr so that every copy of the lambda made when the TFileCopyIO
    // is copied keeps one common tally of bytes.
    auto written = std::make_shared<long>(0);
    return {nullptr, [=](int Fd, const void* Buffer, unsigned long Count) -> long {
                // A write whose whole Count would take the total past Allowed fails as a whole,
                // like write(2) with errno set, and none of it reaches the file. With Allowed
                // 10000, chunks pass until the sum would exceed 10000. With Allowed 0, the first
                // non-empty write fails.
                if (*written + long(Count) > Allowed) {
                    errno = Error;
                    return -1;
                }
                *written += long(Count);
                return ::write(Fd, Buffer, Count);
            }};
}

class FileCopyTest : public FileTest {};

TEST_F(FileCopyTest, CopiesWholeFilesOfEverySize) {
    // Around the old 8192-byte buffer, past the present one, and empty.
    for (size_t size : {size_t(0), size_t(1), size_t(8191), size_t(8192), size_t(8193), size_t(3 << 20) + 5}) {
        // The same source and destination names are reused for each size, so each round overwrites
        // the previous destination.
        std::string source = Make(dir_ + "src", Pattern(size));
        CopyFileTo(source, dir_ + "dest");
        EXPECT_EQ(Read(dir_ + "dest"), Pattern(size)) << size;
    }
    // After six overwrites only the two files remain, so no temporary file is left behind.
    EXPECT_EQ(Names(dir_), (std::vector<std::string>{"dest", "src"}));
}

TEST_F(FileCopyTest, ShortReadsAreNotTheEnd) {
    // A read may return less than asked long before the end.
    FaultyIO io({[](int Fd, void* Buffer, unsigned long Count) -> long {
                     // Each read is capped at 100 bytes, so the 20000-byte file needs at least 200
                     // reads. A copier that treated a short read as the end would stop after the
                     // first 100 bytes.
                     return ::read(Fd, Buffer, Count < 100 ? Count : 100);
                 },
                 nullptr});
    Make(dir_ + "src", Pattern(20000));
    CopyFileTo(dir_ + "src", dir_ + "dest");
    EXPECT_EQ(Read(dir_ + "dest"), Pattern(20000));
}

TEST_F(FileCopyTest, AFullLastReadIsFollowedByOneEmptyRead) {
    // 8192 bytes: the data in one read, then a read that finds the end; one write.
    int reads = 0, writes = 0;
    // A full read cannot tell the copier that the file has ended, so a second read returning 0 is
    // needed. The empty chunk must not produce a write, which the write count checks.
    FaultyIO io({[&](int Fd, void* Buffer, unsigned long Count) -> long {
                     ++reads;
                     return ::read(Fd, Buffer, Count);
                 },
                 [&](int Fd, const void* Buffer, unsigned long Count) -> long {
                     ++writes;
                     return ::write(Fd, Buffer, Count);
                 }});
    Make(dir_ + "src", Pattern(8192));
    CopyFileTo(dir_ + "src", dir_ + "dest");
    // Two reads also show that the whole 8192 bytes fit in the first read.
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(Read(dir_ + "dest"), Pattern(8192));
}

TEST_F(FileCopyTest, AFolderDestinationTakesTheSourceName) {
    std::filesystem::create_directory(dir_ + "folder");
    Make(dir_ + "a.txt", "alpha");
    CopyFileTo(dir_ + "a.txt", dir_ + "folder");
    // With or without the trailing slash, the copy lands as folder/a.txt. The second copy replaces
    // the first, so one entry remains.
    CopyFileTo(dir_ + "a.txt", dir_ + "folder/");
    EXPECT_EQ(Read(dir_ + "folder/a.txt"), "alpha");
    EXPECT_EQ(Names(dir_ + "folder"), (std::vector<std::string>{"a.txt"}));
}

TEST_F(FileCopyTest, FailuresRaiseAndKeepTheOldDestination) {
    Make(dir_ + "src", Pattern(50000));
    Make(dir_ + "dest", "old content");
    std::filesystem::create_directory(dir_ + "folder");
    struct Case {
        const char* Name;
        TFileCopyIO IO;
        std::string Source;
        std::string Dest;
        // For the two self-copy cases, the destination resolves to the source itself, directly or
        // as dir_ plus the source's name, and the copy is refused when the destination is created.
        // The write cases fail on the first write that would cross the limit, and the read case
        // fails every read.
        std::string Message;  // the start of the exception's message
    } cases[] = {
        {"missing source", {}, dir_ + "missing", dir_ + "dest", "Cannot open file " + dir_ + "missing"},
        {"a folder as source", {}, dir_ + "folder", dir_ + "dest", "Cannot open file " + dir_ + "folder"},
        {"missing destination folder",
         {},
         dir_ + "src",
         dir_ + "none/dest",
         "Cannot create file " + dir_ + "none/dest"},
        {"onto itself", {}, dir_ + "src", dir_ + "src", "Cannot create file " + dir_ + "src"},
        {"onto itself through a folder", {}, dir_ + "src", dir_, "Cannot create file " + dir_ + "src"},
        {"write error", FailWritesAfter(10000, EIO), dir_ + "src", dir_ + "dest", "Cannot write file " + dir_ + "dest"},
        {"disk full", FailWritesAfter(0, ENOSPC), dir_ + "src", dir_ + "dest", "Cannot write file " + dir_ + "dest"},
        {"read error",
         {[](int, void*, unsigned long) -> long {
              errno = EIO;
              return -1;
          },
          nullptr},
         dir_ + "src",
         dir_ + "dest",
         "Cannot read file " + dir_ + "src"},
    };
    // Each case gets its own FaultyIO, so the hooks are reset before the next case. The cases with
    // an empty TFileCopyIO use the default I/O.
    for (Case& c : cases) {
        FaultyIO io(c.IO);
        try {
            CopyFileTo(c.Source, c.Dest);
            ADD_FAILURE() << c.Name << ": no exception";
        } catch (const EStreamError& e) {
            // rfind with position 0 returns 0 only when the message starts with the expected text.
            // Every failure must be catchable as EStreamError.
            EXPECT_EQ(e.Message.rfind(c.Message, 0), 0u) << c.Name << ": " << e.Message;
        }
        // Whatever failed, the old destination, the source and the folder listing must be
        // unchanged, so a failed copy leaves no partial or temporary file.
        EXPECT_EQ(Read(dir_ + "dest"), "old content") << c.Name;
        EXPECT_EQ(Read(dir_ + "src"), Pattern(50000)) << c.Name;
        EXPECT_EQ(Names(dir_), (std::vector<std::string>{"dest", "folder", "src"})) << c.Name;
    }
}

TEST_F(FileCopyTest, AReadOnlyDestinationIsNotReplaced) {
    Make(dir_ + "src", "new");
    Make(dir_ + "dest", "old");
    // Mode 0444 leaves the destination without write permission, and the copy must raise
    // EFCreateError rather than replace the file.
    chmod((dir_ + "dest").c_str(), 0444);
    EXPECT_THROW(CopyFileTo(dir_ + "src", dir_ + "dest"), EFCreateError);
    EXPECT_EQ(Read(dir_ + "dest"), "old");
}

TEST_F(FileCopyTest, AReplacedFileKeepsItsModeAndALinkItsTarget) {
    Make(dir_ + "src", "new");
    Make(dir_ + "target", "old");
    chmod((dir_ + "target").c_str(), 0640);
    symlink("target", (dir_ + "link").c_str());
    // Copying onto a symbolic link writes through to its target: the link stays a link, and the
    // target keeps its 0640 mode.
    CopyFileTo(dir_ + "src", dir_ + "link");
    struct stat st {};
    ASSERT_EQ(lstat((dir_ + "link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Read(dir_ + "target"), "new");
    stat((dir_ + "target").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // A link to nothing becomes a new file of the usual mode.
    symlink("nowhere", (dir_ + "dangling").c_str());
    // A dangling link is replaced by a regular file with no execute bits, holding the new content.
    CopyFileTo(dir_ + "src", dir_ + "dangling");
    ASSERT_EQ(lstat((dir_ + "dangling").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0111, 0u);
    EXPECT_EQ(Read(dir_ + "dangling"), "new");
}

TEST_F(FileCopyTest, AFullDiskKeepsTheOldDestination) {
    std::string disk = dir_ + "small";
    Make(dir_ + "big", Pattern(200 * 1024));
    // WithTmpfs runs the lambda on a small file system mounted at disk. The 200 KiB source does
    // not fit there. Each failed step returns its own code, and 0 means every step passed.
    int result = WithTmpfs(disk, 64, [&] {
        Make(disk + "/dest", "old content");
        try {
            CopyFileTo(dir_ + "big", disk + "/dest");
            return 1;
        } catch (const EWriteError&) {}
        // After the write failure the old content must still be there, and no temporary file may
        // remain.
        if (Read(disk + "/dest") != "old content") return 2;
        if (Names(disk) != std::vector<std::string>{"dest"}) return 3;
        // A copy that fits still works there.
        Make(dir_ + "small.txt", "fits");
        CopyFileTo(dir_ + "small.txt", disk + "/dest");
        return Read(disk + "/dest") == "fits" ? 0 : 4;
    });
    // A negative result means the mount could not be made here.
    if (result < 0) GTEST_SKIP() << "no private mounts here";
    EXPECT_EQ(result, 0);
}

TEST_F(FileCopyTest, MoveRenamesWithinAFileSystem) {
    Make(dir_ + "a", "alpha");
    MoveFileTo(dir_ + "a", dir_ + "b");
    EXPECT_FALSE(Exists(dir_ + "a"));
    EXPECT_EQ(Read(dir_ + "b"), "alpha");
    // Onto itself: raises and changes nothing.
    EXPECT_THROW(MoveFileTo(dir_ + "b", dir_ + "b"), EFCantMove);
    // Another spelling of the same path is recognized as the same file.
    EXPECT_THROW(MoveFileTo(dir_ + "b", dir_ + "./b"), EFCantMove);
    EXPECT_EQ(Read(dir_ + "b"), "alpha");
    // Onto an existing file the rename is refused: the file is copied over it and the source
    // stays for the caller to remove.
    Make(dir_ + "c", "old");
    // The destination already exists, so the content is copied over it and the source stays for
    // the caller to remove.
    MoveFileTo(dir_ + "b", dir_ + "c");
    EXPECT_EQ(Read(dir_ + "c"), "alpha");
    EXPECT_TRUE(Exists(dir_ + "b"));
    // A read-only source whose rename is refused is not copied either.
    Make(dir_ + "ro", "read only");
    chmod((dir_ + "ro").c_str(), 0444);
    // The read-only file is the source here, and neither it nor c changes.
    EXPECT_THROW(MoveFileTo(dir_ + "ro", dir_ + "c"), EFCantMove);
    EXPECT_EQ(Read(dir_ + "c"), "alpha");
    EXPECT_EQ(Read(dir_ + "ro"), "read only");
}

TEST_F(FileCopyTest, MoveAcrossFileSystemsCopiesChecksAndDeletes) {
    // OtherFileSystem returns a folder path ending in a slash on another file system, or an empty
    // string when there is none.
    std::string other = OtherFileSystem();
    if (other.empty()) GTEST_SKIP() << "no second file system";
    Make(dir_ + "a", Pattern(100000));
    // A rename cannot cross file systems, so the file is copied and the source is removed only
    // after the copy.
    MoveFileTo(dir_ + "a", other + "a");
    EXPECT_FALSE(Exists(dir_ + "a"));
    EXPECT_EQ(Read(other + "a"), Pattern(100000));
    // Into a folder there.
    Make(dir_ + "b", "beta");
    std::filesystem::create_directory(other + "in");
    // A folder as destination takes the source's name, as with CopyFileTo.
    MoveFileTo(dir_ + "b", other + "in");
    EXPECT_EQ(Read(other + "in/b"), "beta");
    EXPECT_FALSE(Exists(dir_ + "b"));
}

TEST_F(FileCopyTest, AMoveAcrossFileSystemsFailingMidCopyKeepsTheSource) {
    std::string other = OtherFileSystem();
    if (other.empty()) GTEST_SKIP() << "no second file system";
    Make(dir_ + "a", Pattern(3 << 20));
    {
        // 1 << 20 bytes of the 3 << 20-byte file are written before writes fail, so the copy
        // breaks off in the middle.
        FaultyIO io(FailWritesAfter(1 << 20, EIO));
        EXPECT_THROW(MoveFileTo(dir_ + "a", other + "a"), EWriteError);
    }
    EXPECT_EQ(Read(dir_ + "a"), Pattern(3 << 20));
    // Nothing, not even a partial file, remains on the other file system.
    EXPECT_TRUE(Names(other).empty());
}

TEST_F(FileCopyTest, AVerifiedCopyThatDiffersFromItsSourceIsRefused) {
    // Writes that change a byte or drop the last one, on files read in one chunk and in several.
    struct Case {
        const char* Name;
        TFileCopyIO IO;
    };
    const Case cases[] = {
        {"a changed byte", {nullptr, [](int Fd, const void* Buffer, unsigned long Count) -> long {
                                // Flips the lowest bit of the first byte in each chunk and reports
                                // every byte as written.
                                std::string data(static_cast<const char*>(Buffer), Count);
                                data[0] = char(data[0] ^ 1);
                                return ::write(Fd, data.data(), Count);
                            }}},
        {"a dropped byte", {nullptr, [](int Fd, const void* Buffer, unsigned long Count) -> long {
                                // Writes one byte fewer than asked but reports Count. The copier
                                // cannot see this from the return value; only reading the copy
                                // back reveals it. For size 1, nothing is written at all.
                                return ::write(Fd, Buffer, Count - 1) < 0 ? -1 : long(Count);
                            }}},
    };
    for (size_t size : {size_t(1), size_t(16384), size_t(3 << 20) + 5}) {
        Make(dir_ + "src", Pattern(size));
        for (const Case& c : cases) {
            FaultyIO io(c.IO);
            // The mismatch raises EWriteError from Copy itself, before any commit, and no
            // destination is left.
            EXPECT_THROW(TPendingFile::Copy(dir_ + "src", dir_ + "dest"), EWriteError) << c.Name << " " << size;
            EXPECT_EQ(Names(dir_), (std::vector<std::string>{"src"})) << c.Name << " " << size;
        }
        // Unchanged writes pass the comparison.
        TPendingFile::Copy(dir_ + "src", dir_ + "dest")->Commit(dir_ + "dest", false);
        EXPECT_EQ(Read(dir_ + "dest"), Pattern(size)) << size;
        // The destination is removed so that the next size can commit under the same free name.
        std::remove((dir_ + "dest").c_str());
    }
}

TEST_F(FileCopyTest, APendingCopyIsSeenOnlyOnceItIsCommitted) {
    Make(dir_ + "src", Pattern(70000));
    Make(dir_ + "taken", "old");
    chmod((dir_ + "taken").c_str(), 0640);
    std::unique_ptr<TPendingFile> copy = TPendingFile::Copy(dir_ + "src", dir_ + "taken");
    EXPECT_EQ(copy->GetSource(), dir_ + "src");
    // A pending copy shows no file in the folder until it is committed.
    EXPECT_EQ(Names(dir_), (std::vector<std::string>{"src", "taken"}));
    // A name that is taken is refused unless replacing is asked for.
    EXPECT_THROW(copy->Commit(dir_ + "taken", false), EFCreateError);
    EXPECT_EQ(Read(dir_ + "taken"), "old");
    copy->Commit(dir_ + "taken", true);
    EXPECT_TRUE(copy->GetCommitted());
    EXPECT_EQ(Read(dir_ + "taken"), Pattern(70000));
    struct stat st {};
    stat((dir_ + "taken").c_str(), &st);
    // The replaced file keeps the 0640 mode of the file it replaced.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Under a free name beside it; a discarded one leaves nothing.
    TPendingFile::Copy(dir_ + "src", dir_ + "taken")->Commit(dir_ + "Copy of taken", false);
    EXPECT_EQ(Read(dir_ + "Copy of taken"), Pattern(70000));
    // Discarding a pending copy, or destroying it uncommitted, leaves no file, as the final
    // listing shows with no "new".
    TPendingFile::Copy(dir_ + "src", dir_ + "taken")->Discard();
    { auto dropped = TPendingFile::Copy(dir_ + "src", dir_ + "new"); }
    // A file written piece by piece.
    TPendingFile written(dir_ + "written");
    written.Write("one ");
    written.Write("two");
    written.Commit(dir_ + "written", false);
    EXPECT_EQ(Read(dir_ + "written"), "one two");
    EXPECT_EQ(Names(dir_), (std::vector<std::string>{"Copy of taken", "src", "taken", "written"}));
}

TEST_F(FileCopyTest, APendingMoveRenamesOnlyWhenCommitted) {
    Make(dir_ + "a", "alpha");
    Make(dir_ + "b", "beta");
    std::unique_ptr<TPendingFile> move = TPendingFile::Move(dir_ + "a", dir_ + "b");
    // Creating the pending move leaves the source in place.
    EXPECT_EQ(Read(dir_ + "a"), "alpha");
    // A taken name without replacing raises EFCantMove here, unlike the EFCreateError a pending
    // copy raises.
    EXPECT_THROW(move->Commit(dir_ + "b", false), EFCantMove);
    move->Commit(dir_ + "b", true);
    EXPECT_FALSE(Exists(dir_ + "a"));
    EXPECT_EQ(Read(dir_ + "b"), "alpha");
    // A discarded move leaves its source.
    TPendingFile::Move(dir_ + "b", dir_ + "c")->Discard();
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"b"});
    // Onto itself, also through another spelling, is refused at once.
    EXPECT_THROW(TPendingFile::Move(dir_ + "b", dir_ + "./b"), EFCantMove);
}

TEST_F(FileCopyTest, APendingMoveAcrossFileSystemsCopiesFirstAndDeletesOnCommit) {
    std::string other = OtherFileSystem();
    if (other.empty()) GTEST_SKIP() << "no second file system";
    Make(dir_ + "a", Pattern(100000));
    Make(other + "a", "old target");
    {
        // Across file systems the data is copied when the pending move is created, but the copy is
        // not visible among the other side's names.
        std::unique_ptr<TPendingFile> move = TPendingFile::Move(dir_ + "a", other + "a");
        EXPECT_EQ(Names(other), std::vector<std::string>{"a"});
        EXPECT_EQ(Read(dir_ + "a"), Pattern(100000));
        // Dropped: the source and the old target stay, and nothing is left on the other side.
    }
    EXPECT_EQ(Read(other + "a"), "old target");
    EXPECT_EQ(Names(other), std::vector<std::string>{"a"});
    // The commit creates the new name, deletes the source, and leaves the old target untouched.
    TPendingFile::Move(dir_ + "a", other + "a")->Commit(other + "Copy of a", false);
    EXPECT_FALSE(Exists(dir_ + "a"));
    EXPECT_EQ(Read(other + "Copy of a"), Pattern(100000));
    EXPECT_EQ(Read(other + "a"), "old target");
    // A move failing mid-copy raises before anything changed.
    Make(dir_ + "b", Pattern(3 << 20));
    {
        FaultyIO io(FailWritesAfter(1 << 20, EIO));
        // The copy runs while the pending move is created, so a write failure raises there, before
        // the source or the target changes.
        EXPECT_THROW(TPendingFile::Move(dir_ + "b", other + "a"), EWriteError);
    }
    EXPECT_EQ(Read(dir_ + "b"), Pattern(3 << 20));
    EXPECT_EQ(Read(other + "a"), "old target");
}

TEST_F(FileCopyTest, APendingCopyOntoAFullDiskKeepsTheOldTarget) {
    std::string disk = dir_ + "small";
    Make(dir_ + "big", Pattern(200 * 1024));
    int result = WithTmpfs(disk, 64, [&] {
        Make(disk + "/dest", "old content");
        try {
            // A pending copy reports the full disk when it is created, not at commit.
            TPendingFile::Copy(dir_ + "big", disk + "/dest");
            return 1;
        } catch (const EWriteError&) {}
        if (Read(disk + "/dest") != "old content") return 2;
        return Names(disk) == std::vector<std::string>{"dest"} ? 0 : 3;
    });
    if (result < 0) GTEST_SKIP() << "no private mounts here";
    EXPECT_EQ(result, 0);
}

TEST_F(FileCopyTest, SizesDatesAndAttributes) {
    // A missing file gives a size of -1, no attributes even for a mask of 0, and a date of 0.
    EXPECT_EQ(GetFileSizeByName(dir_ + "missing"), -1);
    EXPECT_FALSE(FileHasAttr(dir_ + "missing", faReadOnly));
    EXPECT_FALSE(FileHasAttr(dir_ + "missing", 0));
    EXPECT_EQ(GetFileDateTime(dir_ + "missing"), 0);
    // Sizes past 4 GiB (a sparse file takes no room).
    int fd = open((dir_ + "huge.bin").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // Sets a length of 5 GiB without writing data, so the size must be read as a 64-bit value.
    ASSERT_EQ(ftruncate(fd, 5LL << 30), 0);
    close(fd);
    EXPECT_EQ(GetFileSizeByName(dir_ + "huge.bin"), 5LL << 30);
    // A wildcard name yields the size of the matching file, here the only .bin file made in the
    // folder.
    EXPECT_EQ(GetFileSizeByName(dir_ + "*.bin"), 5LL << 30);
    Make(dir_ + "ro", "x");
    chmod((dir_ + "ro").c_str(), 0444);
    EXPECT_TRUE(FileHasAttr(dir_ + "ro", faReadOnly));
    EXPECT_FALSE(FileHasAttr(dir_ + "huge.bin", faReadOnly));
    EXPECT_TRUE(FileHasAttr(dir_ + ".", faDirectory));
    // An existing file gets a date well above the 0 returned for a missing one.
    EXPECT_GT(GetFileDateTime(dir_ + "ro"), 40000.0);
}

}  // namespace
