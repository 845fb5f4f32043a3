// The move journal's files: a run's own journal is made with its first record and goes when its
// outermost scope ends, unless something that follows a move could not be stored; a start
// completes only the journals of runs that ended. (Its records and their completion are fuzzed
// against a model, fuzz/move_journal.cpp.)

#include <gtest/gtest.h>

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

TEST_F(MoveJournal, OnlyTheJournalsOfRunsThatEndedAreCompleted) {
    SetMoveJournalFolder(dir_);
    ASSERT_TRUE(JournalFolderMove(dir_ + "Old", dir_ + "New"));  // this run's own
    for (const char* name : {"moves.999999999.5.journal", "moves.1.journal", "moves.12.x.journal", "moves.7.8.txt"})
        std::ofstream(dir_ + name) << "folder\t/a\t/b\n";
    EXPECT_EQ(EndedRunsMoveJournals(dir_), std::vector<std::string>{dir_ + "moves.999999999.5.journal"});
}

}  // namespace
