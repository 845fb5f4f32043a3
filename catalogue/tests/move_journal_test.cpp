// The move journal's files: a run's own journal is made with its first record and goes when its
// outermost scope ends, unless something that follows a move could not be stored; a start
// completes only the journals of runs that ended. (Its records and their completion are fuzzed
// against a model, fuzz/move_journal.cpp.)

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <fstream>

#include "catalogue/move_journal.h"
#include "framework/file_utils.h"
#include "platform/tests/file_fixture.h"

namespace {

class MoveJournal : public FileTest {
protected:
    void TearDown() override {
        SetMoveJournalFolder("");
        FileTest::TearDown();
    }
};

TEST_F(MoveJournal, ARunKeepsItsJournalUntilWhatFollowsItsMovesIsStored) {
    SetMoveJournalFolder(dir_);
    {
        TMoveJournalScope scope;
        {
            TMoveJournalScope inner;
            ASSERT_TRUE(JournalFolderMove(dir_ + "Old", dir_ + "New"));
        }
        std::vector<TJournalMove> moves;
        ASSERT_TRUE(ReadMoveJournal(MoveJournalFile(), moves));
        EXPECT_EQ(moves, (std::vector<TJournalMove>{{true, dir_ + "Old", dir_ + "New", "", false, false}}));
        JournalMoveFollowed();
        ASSERT_TRUE(ReadMoveJournal(MoveJournalFile(), moves));
        EXPECT_TRUE(moves.at(0).Followed);
    }
    EXPECT_FALSE(FileExists(MoveJournalFile()));

    // A follower that could not be stored keeps it for the next start.
    {
        TMoveJournalScope scope;
        ASSERT_TRUE(JournalFolderMove(dir_ + "New", dir_ + "Newer"));
        KeepMoveJournal();
    }
    EXPECT_TRUE(FileExists(MoveJournalFile()));
    EXPECT_TRUE(MoveJournalKept());

    // Without a folder nothing is recorded.
    SetMoveJournalFolder("");
    EXPECT_FALSE(JournalFolderMove(dir_ + "a", dir_ + "b"));
}

// A record that cannot be written answers false with its cause; one cut short by a full disk is
// taken back, so the records after it still count.
TEST_F(MoveJournal, ARecordThatCannotBeWrittenSaysWhyAndLeavesNoCutLine) {
    SetMoveJournalFolder(dir_ + "gone/");
    errno = 0;
    EXPECT_FALSE(JournalFolderMove(dir_ + "a", dir_ + "b"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(MoveJournalFile().rfind(dir_ + "gone/moves.", 0), 0u) << MoveJournalFile();

    SetMoveJournalFolder(dir_);
    ASSERT_TRUE(JournalFolderMove(dir_ + "a", dir_ + "b"));
    // The file may grow no further: the next record fails as on a full disk.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &before), 0);
    struct rlimit full = saved;
    full.rlim_cur = rlim_t(Read(MoveJournalFile()).size() + 5);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    errno = 0;
    const bool written = JournalFolderMove(dir_ + "c", dir_ + "d");
    const int cause = errno;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    ASSERT_EQ(sigaction(SIGXFSZ, &before, nullptr), 0);
    EXPECT_FALSE(written);
    EXPECT_EQ(cause, EFBIG);
    ASSERT_TRUE(JournalFolderMove(dir_ + "e", dir_ + "f"));
    std::vector<TJournalMove> moves;
    ASSERT_TRUE(ReadMoveJournal(MoveJournalFile(), moves));
    EXPECT_EQ(moves, (std::vector<TJournalMove>{{true, dir_ + "a", dir_ + "b", "", false, false},
                                                {true, dir_ + "e", dir_ + "f", "", false, false}}));
    // What follows the moves before may be undone: the journal stays for the next start.
    EXPECT_TRUE(MoveJournalKept());
}

TEST_F(MoveJournal, OnlyTheJournalsOfRunsThatEndedAreCompleted) {
    SetMoveJournalFolder(dir_);
    ASSERT_TRUE(JournalFolderMove(dir_ + "Old", dir_ + "New"));  // this run's own
    for (const char* name : {"moves.999999999.5.journal", "moves.1.journal", "moves.12.x.journal", "moves.7.8.txt"})
        std::ofstream(dir_ + name) << "folder\t/a\t/b\n";
    EXPECT_EQ(EndedRunsMoveJournals(dir_), std::vector<std::string>{dir_ + "moves.999999999.5.journal"});
}

}  // namespace
