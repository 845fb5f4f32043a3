// The description store: what descrip.dat holds (checked with Python's configparser), assigning,
// moving and deleting, batches written once, and a store on a read-only disk.

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <vector>

#include "catalogue/descriptions.h"
#include "catalogue/temp_db.h"
#include "catalogue/tests/description_oracle.h"
#include "framework/atomic_file.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/string_list.h"
#include "platform/tests/file_fixture.h"

namespace {

class DescriptionStore : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        store_ = dir_ + "descrip.dat";
        Make(store_, "[Descriptions]\r\n");
        SetDescriptionStoreFile(store_);
        db_ = Create<TdmTempDB>(nullptr);
        dialogs_.OnUnexpected = [](const TDialogRequest& r) { ADD_FAILURE() << "unexpected dialog: " << r.Text; };
    }
    void TearDown() override {
        db_->Free();
        SetDescriptionStoreFile("");
        SetAtomicWriteHookForTesting(nullptr);
        FileTest::TearDown();
    }
    // The lines of a description as the data module reads them.
    std::vector<std::string> DescriptionLines(const std::string& FullName) {
        TStringList lines;
        lines.SetText(db_->GetDescriptionText(FullName));
        std::vector<std::string> out;
        for (int i = 0; i < lines.GetCount(); ++i) out.push_back(lines.Get(i));
        return out;
    }
    static std::string Joined(const std::vector<std::string>& Lines) {
        std::string text;
        for (const std::string& l : Lines) text += l + "\n";
        return text;
    }

    std::string store_;
    TdmTempDB* db_ = nullptr;
    TScriptedDialogs dialogs_;
};

TEST_F(DescriptionStore, WhatTheFileHoldsAndReadsBack) {
    struct Case {
        std::string Name;
        std::vector<std::string> Lines;
        std::string Stored;
    };
    // The files are there: a description is kept only under the name of one.
    const std::string p = dir_ + "p/";
    ASSERT_TRUE(ForceDirectories(p));
    const std::vector<Case> cases = {
        {p + "plain.jpg", {"plain"}, ">plain<"},
        {p + "two.jpg", {"a first line", "word"}, ">\"a first line\",word<"},
        {p + "A.jpg", {"upper"}, ">upper<"},
        {p + "a.jpg", {"lower"}, ">lower<"},
        {p + "a=b.jpg", {"with, comma", "quote \"q\""}, ">\"with, comma\",\"quote \"\"q\"\"\"<"},
        {p + "blank.jpg", {"", "after a blank"}, ">,\"after a blank\"<"},
        {p + "ünï cödé.jpg", {"ünïcödé"}, ">ünïcödé<"},
        {p + "line\nbreak.jpg", {"x"}, ">x<"},
    };
    for (const Case& c : cases) Make(c.Name);
    for (const Case& c : cases) ASSERT_TRUE(db_->SetDescriptionText(c.Name, Joined(c.Lines))) << c.Name;
    EXPECT_EQ(dialogs_.Requests().size(), 0u);

    for (const Case& c : cases) {
        EXPECT_EQ(ReadStoredDescription(c.Name), c.Stored) << c.Name;
        EXPECT_EQ(DescriptionLines(c.Name), c.Lines) << c.Name;
    }
    // Another program reads the same keys and values.
    const std::map<std::string, std::string> oracle = ReadWithConfigParser(store_);
    if (oracle.empty()) GTEST_SKIP() << "python3 configparser did not run";
    EXPECT_EQ(oracle.size(), cases.size());
    for (const Case& c : cases) {
        std::string key = c.Name;
        for (size_t p; (p = key.find('\n')) != std::string::npos;) key.replace(p, 1, "\\n");
        auto it = oracle.find(key);
        ASSERT_NE(it, oracle.end()) << key;
        EXPECT_EQ(it->second, c.Stored) << key;
    }
}

TEST_F(DescriptionStore, AssignMoveAndDeleteFollowTheFile) {
    // An empty description is no entry; storing it again makes one anew.
    ASSERT_TRUE(assigninidescription("/p/a.jpg", "first"));
    ASSERT_TRUE(assigninidescription("/p/a.jpg", ""));
    EXPECT_EQ(ReadStoredDescription("/p/a.jpg"), "");
    EXPECT_EQ(Read(store_), "[Descriptions]\r\n");
    ASSERT_TRUE(assigninidescription("/p/a.jpg", "again"));
    EXPECT_EQ(ReadStoredDescription("/p/a.jpg"), ">again<");

    // A comma text whose items hold line breaks still keeps one line of the file.
    ASSERT_TRUE(assigninidescription("/p/b.jpg", "\"one\r\ntwo\",three"));
    EXPECT_EQ(DescriptionLines("/p/b.jpg"), (std::vector<std::string>{"one", "two", "three"}));

    // A description stored as ">a,b<" reads as two lines.
    ASSERT_TRUE(assigninidescription("/p/c.jpg", "a,b"));
    EXPECT_EQ(db_->GetDescriptionText("/p/c.jpg"), "a\r\nb\r\n");
    TMemo memo(nullptr);
    db_->LoadDescriptionToMemo("/p/c.jpg", &memo);
    ASSERT_EQ(memo.GetLines()->GetCount(), 2);
    EXPECT_EQ(memo.GetLines()->Get(1), "b");
    // The memo holds the description exactly: nothing follows its last line.
    EXPECT_EQ(memo.GetText(), "a\r\nb");
    const std::string d = Make(dir_ + "d.jpg");
    EXPECT_TRUE(db_->SetDescriptionFromControl(d, &memo));
    EXPECT_EQ(ReadStoredDescription(d), ">a,b<");

    // Moving carries the raw value; onto an empty name it only deletes; from a file without an
    // entry nothing is written at all.
    ASSERT_TRUE(db_->MoveDescription("/p/a.jpg", "/q/moved.jpg"));
    EXPECT_EQ(ReadStoredDescription("/p/a.jpg"), "");
    EXPECT_EQ(ReadStoredDescription("/q/moved.jpg"), ">again<");
    ASSERT_TRUE(moveinidescription("/q/moved.jpg", ""));
    EXPECT_EQ(ReadStoredDescription("/q/moved.jpg"), "");
    int writes = 0;
    SetAtomicWriteHookForTesting([&](const std::string&) { ++writes; });
    ASSERT_TRUE(moveinidescription("/p/none.jpg", "/q/none.jpg"));
    EXPECT_TRUE(db_->DeleteDescription("/p/none.jpg"));
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(ReadStoredDescription("/q/none.jpg"), "");

    // Markers come off only where they are.
    EXPECT_EQ(TdmTempDB::StripDescriptionMarkers(">a<"), "a");
    EXPECT_EQ(TdmTempDB::StripDescriptionMarkers("a<"), "a");
    EXPECT_EQ(TdmTempDB::StripDescriptionMarkers(">a"), "a");
    EXPECT_EQ(TdmTempDB::StripDescriptionMarkers("<a>"), "<a>");
    std::string text;
    commatexttostring("\"a b\",c,\"d \",e", text);
    EXPECT_EQ(text, "a b c d e");
}

TEST_F(DescriptionStore, ABatchWritesOnceAtItsEnd) {
    int writes = 0;
    SetAtomicWriteHookForTesting([&](const std::string&) { ++writes; });
    {
        TDescriptionBatch batch;
        for (int i = 0; i < 500; ++i) ASSERT_TRUE(assigninidescription("/p/" + std::to_string(i) + ".jpg", "same"));
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(moveinidescription("/p/" + std::to_string(i) + ".jpg", "/q/" + std::to_string(i) + ".jpg"));
        TDescriptionBatch inner;
        EXPECT_TRUE(db_->DeleteDescription("/p/499.jpg"));
        EXPECT_TRUE(inner.End());
        EXPECT_EQ(writes, 0);
        EXPECT_EQ(ReadStoredDescription("/q/5.jpg"), ">same<");  // read inside the batch
        EXPECT_TRUE(batch.End());
        EXPECT_EQ(writes, 1);
    }
    EXPECT_EQ(writes, 1);
    TStringList lines;
    lines.SetText(Read(store_));
    EXPECT_EQ(lines.GetCount(), 1 + 499);
}

// A store on a disk that turned read-only: every change that cannot be written says so, naming
// the file and the cause, and the store stays on, its descriptions still read.
// A store that cannot be used blames the data folder, not the installation: the message names the
// file, the folder and the cause, for a change and for a clearing alike, and never asks for the
// program to be installed again.
TEST_F(DescriptionStore, AStoreThatCannotBeUsedNamesTheFileTheFolderAndTheCause) {
    const std::string folder = dir_ + "data/Lumora/";
    SetDescriptionStoreUnavailable(folder + "descrip.dat", EACCES);
    dialogs_.Answer(mrOk).Answer(mrOk);
    EXPECT_FALSE(assigninidescription("/p/a.jpg", "x"));
    EXPECT_FALSE(db_->SetDescriptionText("/p/a.jpg", ""));
    ASSERT_EQ(dialogs_.Requests().size(), 2u);
    for (const TDialogRequest& r : dialogs_.Requests()) {
        EXPECT_EQ(r.DlgType, mtWarning);
        EXPECT_EQ(r.Text,
                  "Your description cannot be changed because your description storage file, descrip.dat, in "
                  "your data folder, " +
                      folder + ", cannot be used.  Permission denied.");
    }
    // Before any store was opened.
    SetDescriptionStoreFile("");
    dialogs_.Answer(mrOk);
    EXPECT_FALSE(assigninidescription("/p/a.jpg", "x"));
    const std::string text = dialogs_.Requests().back().Text;
    EXPECT_NE(text.find("descrip.dat"), std::string::npos) << text;
    EXPECT_NE(text.find("data folder"), std::string::npos) << text;
    EXPECT_EQ(text.find("reinstall"), std::string::npos) << text;
}

TEST_F(DescriptionStore, AWriteThatFailsNamesTheFileAndTheCauseEveryTime) {
    const std::string disk = dir_ + "ro";
    dialogs_.OnUnexpected = nullptr;
    const int result = WithTmpfs(disk, 256, [&] {
        const std::string file = disk + "/descrip.dat";
        const std::string failed = "An error was encountered whilst trying to save your description in the file, " +
                                   file + "!  Read-only file system.";
        Make(file, "[Descriptions]\r\n/p/kept.jpg=>kept<\r\n");
        SetDescriptionStoreFile(file);
        if (mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return 77;
        TScriptedDialogs dialogs;
        dialogs.Answer(mrOk).Answer(mrOk).Answer(mrOk).Answer(mrOk);
        if (!moveinidescription("/p/kept.jpg", "/p/new.jpg")) return 1;  // true, store kept
        if (ReadStoredDescription("/p/kept.jpg") != ">kept<") return 3;  // what the disk holds
        if (assigninidescription("/p/a.jpg", "x")) return 4;
        if (DescriptionStoreFile() != file) return 5;
        if (ReadStoredDescription("/p/kept.jpg") != ">kept<") return 6;
        if (assigninidescription("/p/b.jpg", "y")) return 7;
        if (!moveinidescription("/p/kept.jpg", "/p/other.jpg")) return 8;
        const auto& r = dialogs.Requests();
        if (r.size() != 4 || r[0].DlgType != mtWarning) return 9;
        for (const TDialogRequest& request : r)
            if (request.Text != failed) return 10;
        // A batch on such a disk warns once.
        TScriptedDialogs again;
        again.Answer(mrOk);
        {
            TDescriptionBatch batch;
            for (int i = 0; i < 50; ++i) assigninidescription("/p/" + std::to_string(i), "z");
            if (batch.End()) return 11;
        }
        if (again.Requests().size() != 1 || again.Requests()[0].Text != failed || DescriptionStoreFile() != file)
            return 12;
        return Read(file) == "[Descriptions]\r\n/p/kept.jpg=>kept<\r\n" ? 0 : 13;
    });
    if (result < 0 || result == 77) GTEST_SKIP() << "no private read-only mounts here";
    EXPECT_EQ(result, 0);
}

}  // namespace
