#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "framework/atomic_file.h"
#include "framework/registry.h"
#include "framework/string_list.h"

namespace {

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string RegistryErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ERegistryException& e) {
        return e.Message;
    }
    return "no error";
}

// Each test works below its own key, so tests in one run do not meet.
class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = std::string("\\Software\\Tests\\") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        TRegistry reg;
        reg.DeleteKey(base_);
    }
    std::string base_;
};

}  // namespace

TEST_F(Registry, EveryValueKindSurvivesAReopen) {
    const unsigned char blob[] = {0, 1, 0x7F, 0x80, 0xFF, '"', '\\', '\n'};
    const std::string odd = "quote \" backslash \\ newline\n tab\t caf\xc3\xa9 ]";
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(base_ + "\\Odd ] [name] %20 caf\xc3\xa9", true));
        reg.WriteString("Text", odd);
        reg.WriteString("", "the default value");
        reg.WriteString("Empty", "");
        reg.WriteExpandString("Expand", "$HOME/x");
        reg.WriteInteger("Negative", -42);
        reg.WriteBool("Yes", true);
        reg.WriteFloat("Float", 0.1);
        reg.WriteDateTime("When", 45356.75);
        reg.WriteCurrency("Money", 123456789);
        reg.WriteBinaryData("Blob", blob, sizeof blob);
        reg.WriteBinaryData("NoBytes", blob, 0);
        reg.WriteString(odd, "a value named oddly");
        reg.CloseKey();  // written to disk here
    }
    EXPECT_NE(FileText(RegistryFileName(HKEY_CURRENT_USER)).find("\"Negative\"=dword:ffffffd6"), std::string::npos);
    RegistryUnload();  // forget everything: the next use reads the file

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(base_ + "\\ODD ] [NAME] %20 CAF\xc3\x89"));
    EXPECT_EQ(reg.ReadString("text"), odd);
    EXPECT_EQ(reg.ReadString(""), "the default value");
    EXPECT_EQ(reg.ReadString("Empty"), "");
    EXPECT_EQ(reg.GetDataSize("Empty"), 1);
    EXPECT_EQ(reg.ReadString("Expand"), "$HOME/x");
    EXPECT_EQ(reg.GetDataType("Expand"), rdExpandString);
    EXPECT_EQ(reg.ReadInteger("Negative"), -42);
    EXPECT_EQ(reg.GetDataType("Negative"), rdInteger);
    EXPECT_TRUE(reg.ReadBool("Yes"));
    EXPECT_EQ(reg.ReadFloat("Float"), 0.1);
    EXPECT_EQ(reg.ReadDateTime("When"), 45356.75);
    EXPECT_EQ(reg.ReadCurrency("Money"), 123456789);
    unsigned char back[16] = {};
    EXPECT_EQ(reg.ReadBinaryData("Blob", back, sizeof back), static_cast<Integer>(sizeof blob));
    EXPECT_EQ(std::memcmp(back, blob, sizeof blob), 0);
    EXPECT_EQ(reg.GetDataType("Blob"), rdBinary);
    EXPECT_EQ(reg.ReadBinaryData("NoBytes", back, sizeof back), 0);
    EXPECT_EQ(reg.ReadString(odd), "a value named oddly");

    TStringList names;
    reg.GetValueNames(&names);
    EXPECT_EQ(names.GetCount(), 12);
    EXPECT_EQ(names.Get(0), "Text");  // in the order they were made
    EXPECT_EQ(names.Get(1), "");
}

TEST_F(Registry, PathsAndCase) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(base_ + "\\Alpha\\Beta", true));
    EXPECT_EQ(reg.GetCurrentPath(), base_.substr(1) + "\\Alpha\\Beta");
    EXPECT_NE(reg.GetCurrentKey(), 0u);
    reg.WriteString("Name", "v");
    EXPECT_TRUE(reg.ValueExists("NAME"));
    reg.WriteString("NAME", "w");  // the same value, the first spelling kept
    TStringList names;
    reg.GetValueNames(&names);
    EXPECT_EQ(names.GetCommaText(), "Name");

    // relative to the open key, or from the root with a leading backslash
    ASSERT_TRUE(reg.OpenKey("Gamma", true));
    EXPECT_EQ(reg.GetCurrentPath(), base_.substr(1) + "\\Alpha\\Beta\\Gamma");
    ASSERT_TRUE(reg.OpenKey(base_ + "\\ALPHA", false));
    EXPECT_EQ(reg.GetCurrentPath(), base_.substr(1) + "\\ALPHA");
    EXPECT_TRUE(reg.KeyExists("beta\\GAMMA"));
    EXPECT_FALSE(reg.OpenKey("Delta", false));
    EXPECT_EQ(reg.GetCurrentPath(), base_.substr(1) + "\\ALPHA");  // a failed open keeps the key
    reg.CreateKey("delta\\epsilon");
    reg.CreateKey("Zeta");
    EXPECT_TRUE(reg.KeyExists(base_ + "\\Alpha\\Delta\\Epsilon"));
    EXPECT_TRUE(reg.HasSubKeys());
    reg.GetKeyNames(&names);
    EXPECT_EQ(names.GetCommaText(), "Beta,delta,Zeta");  // sorted without regard to case
    reg.CloseKey();
    EXPECT_EQ(reg.GetCurrentKey(), 0u);
    EXPECT_EQ(reg.GetCurrentPath(), "");
    EXPECT_TRUE(reg.KeyExists(base_.substr(1) + "\\alpha"));  // without an open key: from the root

    // The roots are separate trees, each in its own file.
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(reg.KeyExists(base_ + "\\Alpha"));
    ASSERT_TRUE(reg.OpenKey(base_ + "\\Machine", true));
    reg.WriteInteger("One", 1);
    reg.CloseKey();
    EXPECT_NE(FileText(RegistryFileName(HKEY_LOCAL_MACHINE)).find("Machine]"), std::string::npos);
    EXPECT_EQ(FileText(RegistryFileName(HKEY_CURRENT_USER)).find("Machine]"), std::string::npos);
    EXPECT_EQ(RegistryFileName(HKEY_CLASSES_ROOT), RegistryFolder() + "HKEY_CLASSES_ROOT.reg");
    reg.SetRootKey(0x80000003);
    EXPECT_FALSE(reg.OpenKey("Software", true));
}

TEST_F(Registry, DeleteKeyTakesEverythingBelow) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(base_ + "\\Top\\Middle\\Bottom", true));
    reg.WriteString("Deep", "x");
    ASSERT_TRUE(reg.OpenKey(base_ + "\\Top", false));
    reg.WriteInteger("Here", 1);
    ASSERT_TRUE(reg.OpenKey(base_ + "\\Keep", true));
    reg.CloseKey();

    EXPECT_TRUE(reg.DeleteKey(base_ + "\\TOP"));
    EXPECT_FALSE(reg.KeyExists(base_ + "\\Top"));
    EXPECT_FALSE(reg.KeyExists(base_ + "\\Top\\Middle\\Bottom"));
    EXPECT_FALSE(reg.DeleteKey(base_ + "\\Top"));
    EXPECT_FALSE(reg.DeleteKey("\\"));
    EXPECT_TRUE(reg.KeyExists(base_ + "\\Keep"));
    RegistryUnload();
    EXPECT_FALSE(reg.KeyExists(base_ + "\\Top\\Middle"));
    EXPECT_TRUE(reg.KeyExists(base_ + "\\Keep"));

    // A key deleted while open: reads find nothing, writes fail.
    ASSERT_TRUE(reg.OpenKey(base_ + "\\Keep", false));
    TRegistry other;
    other.DeleteKey(base_ + "\\Keep");
    EXPECT_EQ(reg.ReadString("x"), "");
    EXPECT_EQ(RegistryErrorOf([&] { reg.WriteString("x", "y"); }), "Failed to set data for 'x'");
    EXPECT_FALSE(reg.OpenKey("Child", true));
}

TEST_F(Registry, TypedReadsAndWritesRaise) {
    TRegistry reg;
    EXPECT_EQ(RegistryErrorOf([&] { reg.WriteString("x", "y"); }), "Failed to set data for 'x'");  // no key open
    ASSERT_TRUE(reg.OpenKey(base_, true));
    reg.WriteString("Text", "12");
    reg.WriteInteger("Number", 12);
    reg.WriteBinaryData("Nine", "123456789", 9);
    EXPECT_EQ(RegistryErrorOf([&] { reg.ReadInteger("Missing"); }), "Failed to get data for 'Missing'");
    EXPECT_EQ(RegistryErrorOf([&] { reg.ReadBool("Missing"); }), "Failed to get data for 'Missing'");
    EXPECT_EQ(RegistryErrorOf([&] { reg.ReadFloat("Missing"); }), "Failed to get data for 'Missing'");
    EXPECT_EQ(RegistryErrorOf([&] { reg.ReadInteger("Text"); }), "Invalid data type for 'Text'");
    EXPECT_EQ(RegistryErrorOf([&] { reg.ReadString("Number"); }), "Invalid data type for 'Number'");
    EXPECT_EQ(RegistryErrorOf([&] { reg.ReadFloat("Number"); }), "Invalid data type for 'Number'");
    EXPECT_EQ(RegistryErrorOf([&] { reg.ReadFloat("Nine"); }), "Failed to get data for 'Nine'");  // too long
    char small[4];
    EXPECT_EQ(RegistryErrorOf([&] { reg.ReadBinaryData("Nine", small, sizeof small); }),
              "Failed to get data for 'Nine'");
    EXPECT_EQ(RegistryErrorOf([&] { reg.ReadBinaryData("Text", small, sizeof small); }),
              "Invalid data type for 'Text'");
    EXPECT_EQ(reg.ReadString("Missing"), "");  // a missing text is empty
    EXPECT_EQ(reg.GetDataSize("Missing"), -1);
    EXPECT_EQ(reg.GetDataType("Missing"), rdUnknown);
    EXPECT_TRUE(reg.DeleteValue("TEXT"));
    EXPECT_FALSE(reg.DeleteValue("Text"));
    reg.RenameValue("Number", "Count");
    EXPECT_EQ(reg.ReadInteger("count"), 12);

    ASSERT_TRUE(reg.OpenKeyReadOnly(base_));
    EXPECT_EQ(reg.ReadInteger("Count"), 12);
    EXPECT_EQ(RegistryErrorOf([&] { reg.WriteInteger("Count", 1); }), "Failed to set data for 'Count'");
    EXPECT_FALSE(reg.DeleteValue("Count"));
    EXPECT_FALSE(reg.OpenKeyReadOnly(base_ + "\\Missing"));
    TRegistry noRoot;
    noRoot.SetRootKey(0x80000004);
    EXPECT_EQ(RegistryErrorOf([&] { noRoot.CreateKey("Software"); }), "Failed to create key Software");
}

TEST_F(Registry, ACrashWhileWritingLeavesTheOldFileWholeAndNothingBeside) {
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(base_, true));
        reg.WriteString("State", "old");
    }
    const std::string file = RegistryFileName(HKEY_CURRENT_USER);
    const std::string before = FileText(file);
    ASSERT_NE(before.find("\"State\"=\"old\""), std::string::npos);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child writes a new state and dies just before the rename.
        SetAtomicWriteHookForTesting([](const std::string&) { _exit(3); });
        TRegistry reg;
        if (reg.OpenKey(base_, false)) reg.WriteString("State", std::string(50000, 'n'));
        reg.CloseKey();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);  // it did die there

    EXPECT_EQ(FileText(file), before);
    // The new content never had a name: nothing (hidden) is left beside the store.
    for (const auto& entry : std::filesystem::directory_iterator(RegistryFolder()))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    RegistryUnload();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(base_, false));
    EXPECT_EQ(reg.ReadString("State"), "old");
    reg.WriteString("State", "new");
    reg.CloseKey();
    RegistryUnload();
    ASSERT_TRUE(reg.OpenKeyReadOnly(base_));
    EXPECT_EQ(reg.ReadString("State"), "new");
}

TEST_F(Registry, OnlyItsOwnerReadsTheStoreAfterAWrite) {
    // A store left readable by others (an earlier version wrote 0644 in 0755) is tightened by
    // its next write.
    const std::string file = RegistryFileName(HKEY_CURRENT_USER);
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(base_, true));
        reg.WriteString("Hash", "1");
    }
    ASSERT_EQ(::chmod(RegistryFolder().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(base_, true));
        reg.WriteString("Hash", "2");
    }
    auto mode = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    EXPECT_EQ(mode(file), 0600);
    EXPECT_EQ(mode(RegistryFolder()), 0700);
    EXPECT_NE(FileText(file).find("\"Hash\"=\"2\""), std::string::npos);
}

TEST_F(Registry, RegIniFileStoresSectionsAsKeys) {
    {
        TRegIniFile ini(base_.substr(1) + "\\Layout");
        EXPECT_EQ(ini.GetCurrentPath(), base_.substr(1) + "\\Layout");
        ini.WriteInteger("Grid", "Width", 120);
        ini.WriteBool("Grid", "Visible", true);
        ini.WriteString("Grid", "Caption", "Name");
        ini.WriteString("Toolbar", "Left", "10");
        ini.WriteString("", "Version", "5");
        EXPECT_EQ(ini.GetCurrentPath(), base_.substr(1) + "\\Layout");  // back on its own key
    }
    TRegistry raw;
    ASSERT_TRUE(raw.OpenKey(base_ + "\\Layout\\Grid", false));
    EXPECT_EQ(raw.GetDataType("Width"), rdString);  // integers are written as text
    EXPECT_EQ(raw.ReadString("Visible"), "1");
    raw.WriteInteger("Height", 30);
    raw.WriteString("Bad", "x");
    raw.CloseKey();

    TRegIniFile ini(base_.substr(1) + "\\Layout");
    EXPECT_EQ(ini.ReadInteger("grid", "width", 0), 120);
    EXPECT_EQ(ini.ReadInteger("Grid", "Height", 0), 30);  // an integer value reads too
    EXPECT_EQ(ini.ReadInteger("Grid", "Bad", -1), -1);
    EXPECT_EQ(ini.ReadInteger("Missing", "Width", 7), 7);
    EXPECT_TRUE(ini.ReadBool("Grid", "Visible", false));
    EXPECT_EQ(ini.ReadString("Grid", "Caption", ""), "Name");
    EXPECT_EQ(ini.ReadString("", "Version", ""), "5");
    EXPECT_EQ(ini.ReadString("Grid", "Missing", "d"), "d");
    TStringList list;
    ini.ReadSections(&list);
    EXPECT_EQ(list.GetCommaText(), "Grid,Toolbar");
    ini.ReadSection("grid", &list);
    EXPECT_EQ(list.GetCommaText(), "Width,Visible,Caption,Height,Bad");
    ini.ReadSectionValues("Toolbar", &list);
    EXPECT_EQ(list.GetCommaText(), "Left=10");
    ini.DeleteKey("Grid", "Bad");
    EXPECT_EQ(ini.ReadString("Grid", "Bad", "gone"), "gone");
    ini.EraseSection("GRID");
    ini.ReadSections(&list);
    EXPECT_EQ(list.GetCommaText(), "Toolbar");
    ini.ReadSection("Grid", &list);
    EXPECT_EQ(list.GetCount(), 0);
}

namespace {

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM").
long StatusKiB(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
    return -1;
}

}  // namespace

// A root's file that is no store (random bytes, a line of no kind the store writes) is kept
// aside whole, under a name of its own each time, and the root starts empty; a file that only
// looks odd (empty, a byte-order mark, CR LF, another comment) is read.
TEST_F(Registry, AFileThatIsNoStoreIsKeptAsideAndTheRootStartsEmpty) {
    std::string noise(512, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);
    struct Case {
        std::string Text;
        bool Aside;
        const char* Value;  // what "\K" "v" reads as when read
    } cases[] = {{noise, true, ""},
                 {"[K]\n\"v\"=\"x\"\njunk line\n", true, ""},
                 {"[K]\n\"v\"=dword:zz\n", true, ""},
                 {"[K]\n\"v\"=\"unterminated\n", true, ""},
                 {"", false, ""},
                 {"\xEF\xBB\xBF; edited\n[K]\n\"v\"=\"x\"\n", false, "x"},
                 {"; planted\r\n\r\n[K]\r\n\"v\"=\"y\"\r\n", false, "y"}};
    const std::string file = RegistryFileName(HKEY_CLASSES_ROOT);
    std::vector<std::string> kept;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.substr(0, 20));
        RegistryUnload();
        std::filesystem::create_directories(RegistryFolder());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.Text;
        TRegistry reg;
        reg.SetRootKey(HKEY_CLASSES_ROOT);
        const std::vector<std::string> aside = RegistryTakeSetAsideFiles();
        EXPECT_EQ(reg.OpenKeyReadOnly("\\K") ? reg.ReadString("v") : std::string(), c.Value);
        reg.CloseKey();
        if (!c.Aside) {
            EXPECT_TRUE(aside.empty());
            continue;
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(aside[0], file + ".bad" + (kept.empty() ? std::string() : "." + std::to_string(kept.size() + 1)));
        EXPECT_EQ(FileText(aside[0]), c.Text);
        kept.push_back(aside[0]);
        // The next write makes a new store and leaves the kept file alone.
        ASSERT_TRUE(reg.OpenKey("\\K", true));
        reg.WriteString("v", "new");
        reg.CloseKey();
        EXPECT_NE(FileText(file).find("\"v\"=\"new\""), std::string::npos);
        EXPECT_EQ(FileText(aside[0]), c.Text);
    }
    RegistryUnload();
    for (const std::string& name : kept) ::unlink(name.c_str());
    ::unlink(file.c_str());
}

TEST_F(Registry, AKeyPathOfAnyDepthNeitherCrashesNorGrowsTheStore) {
    // A store planted with one key path Depth levels deep next to an ordinary key; the program
    // then writes a value and the store is saved. Keys up to the limit stay; deeper ones are
    // left out with one warning. Each case runs in a child, so a crash, its peak memory and its
    // time are its own.
    struct Case {
        int Depth;
        bool Kept;
    };
    for (const Case c : {Case{400, true}, Case{2001, false}, Case{6001, false}}) {
        SCOPED_TRACE(c.Depth);
        RegistryUnload();
        const std::string file = RegistryFileName(HKEY_CLASSES_ROOT);
        const std::string warnings = RegistryFolder() + "warnings-" + std::to_string(getpid());
        std::string deep = "a";
        for (int i = 1; i < c.Depth; ++i) deep += "\\a";
        const std::string planted =
            "; planted\n\n[Software\\Planted]\n\"Keep\"=\"yes\"\n\n[" + deep + "]\n\"Deep\"=\"x\"\n";
        std::filesystem::create_directories(RegistryFolder());
        {
            std::ofstream out(file, std::ios::binary);
            out << planted;
        }
        ASSERT_EQ(FileText(file), planted);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int err = ::open(warnings.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(err, 2);
            const long baseline = StatusKiB("VmRSS");
            TRegistry reg;
            reg.SetRootKey(HKEY_CLASSES_ROOT);
            if (!reg.OpenKey("\\Software\\Planted", false)) _exit(10);
            reg.WriteString("Saved", "1");
            reg.CloseKey();
            if (FileText(file).size() > planted.size() + 64) _exit(11);
            RegistryUnload();
            if (!reg.OpenKeyReadOnly("\\Software\\Planted") || reg.ReadString("Keep") != "yes") _exit(12);
            if (reg.KeyExists("\\" + deep) != c.Kept) _exit(13);
            if (c.Kept && (!reg.OpenKeyReadOnly("\\" + deep) || reg.ReadString("Deep") != "x")) _exit(14);
            if (StatusKiB("VmHWM") - baseline > 64 * 1024) _exit(15);
            _exit(0);
        }
        int status = 0;
        rusage usage{};
        ASSERT_EQ(wait4(child, &status, 0, &usage), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << FileText(warnings);
        EXPECT_LT(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec, 60);
        const std::string said = FileText(warnings);
        const size_t lines = std::count(said.begin(), said.end(), '\n');
        EXPECT_EQ(lines, c.Kept ? 0u : 1u) << said;
        ::unlink(warnings.c_str());
        ::unlink(file.c_str());
        RegistryUnload();
    }
}

TEST_F(Registry, AKeyOfManyValuesLoadsInATimeInProportionToThem) {
    // One key holding 150,000 values (a planted store, or one the program grew). Loading it looks
    // every value up among those read before; a lookup through the whole list makes that minutes
    // of work, where a second will do. The child's processor time is limited to 20 seconds, so
    // such a load ends it; its usage is the measure, as /usr/bin/time -v would report it.
    RegistryUnload();
    const std::string file = RegistryFileName(HKEY_CLASSES_ROOT);
    const int count = 150000;
    std::string planted = "; planted\n\n[Software\\Many]\n";
    for (int i = 0; i < count; ++i) planted += "\"v" + std::to_string(i) + "\"=\"" + std::to_string(i) + "\"\n";
    // A name read twice keeps the later value.
    planted += "\"V17\"=\"again\"\n";
    std::filesystem::create_directories(RegistryFolder());
    {
        std::ofstream out(file, std::ios::binary);
        out << planted;
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{20, 20};
        setrlimit(RLIMIT_CPU, &limit);
        TRegistry reg;
        reg.SetRootKey(HKEY_CLASSES_ROOT);
        if (!reg.OpenKey("\\Software\\Many", false)) _exit(10);
        TStringList names;
        reg.GetValueNames(&names);
        if (names.GetCount() != count) _exit(11);
        for (int i = 0; i < count; i += 997)
            if (reg.ReadString("v" + std::to_string(i)) != (i == 17 ? "again" : std::to_string(i))) _exit(12);
        // A value renamed, deleted and written again is found under its new name only.
        reg.RenameValue("v5", "Renamed");
        if (reg.ValueExists("v5") || reg.ReadString("renamed") != "5") _exit(13);
        if (!reg.DeleteValue("v6") || reg.ValueExists("v6") || reg.ReadString("v7") != "7") _exit(14);
        reg.WriteString("v6", "new");
        if (reg.ReadString("V6") != "new" || reg.ReadString("v149999") != "149999") _exit(15);
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    ASSERT_EQ(wait4(child, &status, 0, &usage), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_LT(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec, 20);
    ::unlink(file.c_str());
    RegistryUnload();
}
