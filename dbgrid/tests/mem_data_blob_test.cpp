// The memory table's blob streams and its TAB-separated text files.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dbgrid/tests/mem_table.h"
#include "framework/exceptions.h"
#include "framework/testing/skips.h"

namespace {

// A table with a text field and a blob field, holding one record with a 10-byte blob.
class BlobTable : public MemTable {
public:
    TStringField* Name = Add<TStringField>("Name", 20);
    TBlobField* Data = Add<TBlobField>("Data");

    BlobTable() {
        // The field members are initialized before the constructor body runs, so the table has
        // both fields when it is opened and the record is appended.
        T->Open();
        Append({{"Name", "first"}, {"Data", "0123456789"}});
    }

    // The deleter calls Free, so the stream is released when the pointer leaves its scope; the
    // tests rely on this to end a write before they check the field.
    std::unique_ptr<TStream, void (*)(TStream*)> Stream(TBlobStreamMode Mode) {
        return {T->CreateBlobStream(Data, Mode), [](TStream* s) { s->Free(); }};
    }
};

// Builds a per-process file name, so parallel test processes do not share files; for example, the
// tag "save" gives the temp folder followed by memdata_save_ and the process id, ending in .txt.
std::string TempName(const std::string& Tag) {
    return ::testing::TempDir() + "memdata_" + Tag + "_" + std::to_string(getpid()) + ".txt";
}

// Reads in binary mode so that the CRLF line ends written by SaveToTextFile reach the comparison
// unchanged.
std::string FileText(const std::string& Name) {
    std::ifstream in(Name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream is flushed and closed at the end of this statement, before the caller loads
// the file.
void WriteText(const std::string& Name, const std::string& Text) {
    std::ofstream(Name, std::ios::binary) << Text;
}

}  // namespace

TEST(MemDataBlob, ReadSeekAndNegativePositions) {
    BlobTable m;
    auto s = m.Stream(bmRead);
    char buf[16] = {};
    // Seeking from the end returns the blob's length, 10.
    EXPECT_EQ(s->Seek(0, soEnd), 10);
    EXPECT_EQ(s->Seek(8, soBeginning), 8);
    // Only the 2 bytes between position 8 and the end are returned, although 4 were asked for.
    EXPECT_EQ(s->Read(buf, 4), 2);
    EXPECT_EQ(std::string(buf, 2), "89");
    EXPECT_EQ(s->GetPosition(), 10);
    EXPECT_EQ(s->Read(buf, 4), 0);
    // Seeking is not clamped, but nothing is read before the value.
    EXPECT_EQ(s->Seek(-15, soCurrent), -5);
    EXPECT_EQ(s->Read(buf, 4), 0);
    EXPECT_EQ(s->GetPosition(), -5);
    EXPECT_EQ(m.Data->GetAsString(), "0123456789");
}

TEST(MemDataBlob, WritesNeedAnEditAndFillGapsWithZeros) {
    BlobTable m;
    // ErrorOf yields the raised message, or "(no error)" when the call succeeds.
    EXPECT_EQ(ErrorOf([&] { m.Stream(bmWrite); }), "Dataset not in edit or insert mode");
    EXPECT_EQ(ErrorOf([&] { m.Stream(bmReadWrite); }), "Dataset not in edit or insert mode");
    EXPECT_EQ(ErrorOf([&] { m.Stream(bmRead); }), "(no error)");

    m.T->Edit();
    {
        // The inner block frees the stream before the modified flags are checked.
        auto s = m.Stream(bmWrite);  // empties the value at once
        EXPECT_EQ(s->Seek(0, soEnd), 0);
        s->Seek(-2, soBeginning);
        // A write at a negative position stores nothing and reports 0 bytes.
        EXPECT_EQ(s->Write("xy", 2), 0);
        s->Seek(5, soBeginning);
        // Writing 3 bytes at position 5 of an empty value grows it to 8; bytes 0 to 4 become
        // zeros, as checked after Post.
        EXPECT_EQ(s->Write("abc", 3), 3);
        EXPECT_EQ(s->Seek(0, soEnd), 8);
    }
    EXPECT_TRUE(m.Data->GetModified());
    EXPECT_TRUE(m.T->GetModified());
    m.T->Post();
    EXPECT_EQ(m.Data->GetAsString(), std::string(5, '\0') + "abc");

    // A read-only field refuses a stream for writing.
    m.Data->SetReadOnly(true);
    m.T->Edit();
    EXPECT_EQ(ErrorOf([&] { m.Stream(bmWrite); }), "Field 'Data' cannot be modified");
    m.T->Cancel();
}

TEST(MemDataBlob, CancelRestoresTheStoredValueAndEmptyBlobsReadNull) {
    BlobTable m;
    m.T->Edit();
    m.Data->SetAsString("changed");
    EXPECT_EQ(m.Data->GetAsString(), "changed");
    m.T->Cancel();
    EXPECT_EQ(m.Data->GetAsString(), "0123456789");

    // A new record starts empty, so its blob reads as null; the first record keeps its value.
    m.Append({{"Name", "second"}});
    EXPECT_TRUE(m.Data->GetIsNull());
    m.T->Insert();
    m.Data->SetAsString("typed");
    m.T->Cancel();
    m.T->First();
    EXPECT_EQ(m.Data->GetAsString(), "0123456789");
    // A record added with its values keeps its own blob and leaves the others' alone.
    m.T->InsertRecord({Variant(), Variant("third"), Variant("inserted")});
    ASSERT_TRUE(m.T->Locate("Name", "third", {}));
    EXPECT_EQ(m.Data->GetAsString(), "inserted");
    m.T->Locate("Name", "first", {});
    EXPECT_EQ(m.Data->GetAsString(), "0123456789");
}

// ---------------------------------------------------------------------------------------------
// Text files

namespace {

// The lines of what `cut -f Fields` reads from the file.
std::vector<std::string> Cut(const std::string& Fields, const std::string& File) {
    // The whole output is collected in 4096-byte chunks, then split on newlines; a trailing \r is
    // dropped because the saved file ends its lines with CRLF, and cut leaves the \r on the last
    // field it prints.
    std::vector<std::string> lines;
    FILE* p = popen(("cut -f " + Fields + " '" + File + "'").c_str(), "r");
    // If the command cannot be started, an empty list is returned and the comparisons fail.
    if (!p) return lines;
    std::string text;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    pclose(p);
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The saved file shows only KeyID, Filename and Size, so the blob field and the calculated field
// are not written.
class TextTable : public MemTable {
public:
    TAutoIncField* KeyID = Add<TAutoIncField>("KeyID");
    TStringField* Filename = Add<TStringField>("Filename", 6000);
    TBlobField* Data = Add<TBlobField>("Data");
    TIntegerField* Size = Add<TIntegerField>("Size");
    TStringField* Calc = Add<TStringField>("Calc", 10, fkCalculated);
};

}  // namespace

TEST(MemDataText, SavedFileReadsBackWithCut) {
    TextTable m;
    m.T->Open();
    m.Append({{"Filename", "a.jpg"}, {"Data", "blob"}, {"Size", 10}});
    m.Append({{"Filename", "b c.png"}, {"Size", Variant()}});
    m.Append({{"Filename", "d.txt"}, {"Size", -3}});
    // Moving away from the first record shows that saving returns to the record the table was on.
    m.T->SetRecNo(2);
    const std::string file = TempName("save");
    m.T->SaveToTextFile(file);
    EXPECT_EQ(m.T->GetRecNo(), 2);  // back on the record it stood on
    EXPECT_FALSE(m.T->ControlsDisabled());

    // The null Size of the second record is written as an empty column.
    EXPECT_EQ(FileText(file), "KeyID\tFilename\tSize\r\n1\ta.jpg\t10\r\n2\tb c.png\t\r\n3\td.txt\t-3\r\n");
    // The cut comparisons run only when the shell finds a cut command.
    if (LUMORA_PART_NEEDS(system("command -v cut >/dev/null 2>&1") == 0, "cut")) {
        EXPECT_EQ(Cut("2", file), (std::vector<std::string>{"Filename", "a.jpg", "b c.png", "d.txt"}));
        EXPECT_EQ(Cut("1,3", file), (std::vector<std::string>{"KeyID\tSize", "1\t10", "2\t", "3\t-3"}));
    }

    // Saving over a file that cannot be replaced keeps it and reports the error.
    const std::string folder = TempName("folder");
    // A directory at the target path makes replacing the file fail.
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    EXPECT_NE(ErrorOf([&] { m.T->SaveToTextFile(folder); }), "(no error)");
    rmdir(folder.c_str());

    // A closed table writes nothing.
    std::remove(file.c_str());
    m.T->Close();
    m.T->SaveToTextFile(file);
    EXPECT_FALSE(std::ifstream(file).good());
}

TEST(MemDataText, LoadReplacesTheRecordsAndSkipsUnknownColumns) {
    TextTable m;
    m.T->Open();
    m.Append({{"Filename", "old"}});
    const std::string file = TempName("load");
    const std::string longName(5000, 'x');
    // The header names an unknown column and the calculated field, and the lines end in both LF
    // and CRLF; the 5000-character name fits the field's size of 6000.
    WriteText(file, "Size\tUnknown\tFilename\tCalc\n7\tq\t" + longName + "\tc\r\n\tq\tshort\t\n");
    bool opened = false;
    m.T->AfterOpen = [&](TDataSet*) { opened = true; };
    m.T->LoadFromTextFile(file);
    EXPECT_FALSE(opened);  // quiet while loading
    EXPECT_FALSE(m.T->GetIsLoading());
    EXPECT_EQ(m.T->GetRecordCount(), 2);
    EXPECT_EQ(m.T->GetRecNo(), 1);
    EXPECT_EQ(m.Filename->GetAsString(), longName);
    EXPECT_EQ(m.Size->GetAsInteger(), 7);
    // The file has no KeyID column, so the auto-increment field numbers the loaded records from 1.
    EXPECT_EQ(m.KeyID->GetAsInteger(), 1);
    m.T->Next();
    EXPECT_EQ(m.Filename->GetAsString(), "short");
    EXPECT_TRUE(m.Size->GetIsNull());

    // An empty file changes nothing.
    WriteText(file, "");
    m.T->LoadFromTextFile(file);
    EXPECT_EQ(m.T->GetRecordCount(), 2);
    std::remove(file.c_str());
}

TEST(MemDataText, FailedLoadsKeepWhatWasReadAndEndTheLoad) {
    struct Case {
        const char* Text;
        const char* Error;
        Integer Records;
    };
    // The first case fails on the line with three values, and the second on a text in an integer
    // column; in both, only the line for a was loaded.
    const Case cases[] = {
        {"Filename\tSize\na\t1\nb\t2\t3\nc\t4\n", "List index out of bounds (2)", 1},
        {"Filename\tSize\na\t1\nb\tlots\n", "'lots' is not a valid integer value for field 'Size'", 1},
    };
    const std::string file = TempName("fail");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        TextTable m;
        // The table is read-only, yet loading adds records, and afterwards it is read-only again.
        m.T->SetReadOnly(true);
        m.T->Open();
        WriteText(file, c.Text);
        EXPECT_EQ(ErrorOf([&] { m.T->LoadFromTextFile(file); }), c.Error);
        EXPECT_EQ(m.T->GetState(), dsBrowse);
        EXPECT_EQ(m.T->GetRecordCount(), c.Records);
        EXPECT_FALSE(m.T->GetIsLoading());
        EXPECT_FALSE(m.T->ControlsDisabled());
        EXPECT_FALSE(m.T->GetCanModify());  // read-only again
    }
    std::remove(file.c_str());

    TextTable m;
    m.T->Open();
    m.Append({{"Filename", "kept"}});
    // The file was removed above, so this load fails and the appended record remains.
    EXPECT_NE(ErrorOf([&] { m.T->LoadFromTextFile(file); }), "(no error)");
    EXPECT_EQ(m.T->GetRecordCount(), 1);
}
