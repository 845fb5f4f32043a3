// The INI files under a fuzzer (the descriptions store, the image-dimension cache and the ".fmt"
// files read them). The input is a file and, after its first NUL byte, a write: "section", "key"
// and "value" apart by byte 1; the first byte chooses exact or caseless key names. Every value is
// read with each typed reader; the write is made and the file saved and read again: the value
// written reads back as written (or the write was refused and the file is as it was), and every
// other key of the file reads as before.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/ini_file.h"
#include "framework/string_list.h"
#include "framework/sysutils.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_folder.h"

namespace {

struct TEntry {
    std::string Section, Name, Value;
    bool operator==(const TEntry&) const = default;
};

std::string FileText(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every key as ReadSection lists it with its value, with AllReaders also read with the typed
// readers.
std::vector<TEntry> Entries(TIniFile& Ini, bool AllReaders) {
    std::vector<TEntry> entries;
    TStringList sections, names;
    Ini.ReadSections(&sections);
    for (int i = 0; i < sections.GetCount(); ++i) {
        const std::string section = sections.Get(i);
        Ini.ReadSection(section, &names);
        for (int j = 0; j < names.GetCount(); ++j) {
            const std::string name = names.Get(j);
            entries.push_back({section, name, Ini.ReadString(section, name, "\1none")});
            if (!AllReaders) continue;
            Ini.ReadInteger(section, name, 0);
            Ini.ReadBool(section, name, false);
            Ini.ReadFloat(section, name, 0);
            Ini.ReadDateTime(section, name, 0);
            Ini.ValueExists(section, name);
        }
    }
    return entries;
}

// The key a name stands for in a file with these key names.
std::string KeyOf(const std::string& Name, bool Exact) {
    return Exact ? EscapeIniKeyName(Name) : AnsiUpperCase(Trim(Name));
}

std::vector<TEntry> Without(std::vector<TEntry> Entries, const TEntry& Written, bool Exact) {
    std::erase_if(Entries, [&](const TEntry& e) {
        return AnsiUpperCase(Trim(e.Section)) == AnsiUpperCase(Trim(Written.Section)) &&
               KeyOf(e.Name, Exact) == KeyOf(Written.Name, Exact);
    });
    return Entries;
}

// The file in the scratch folder; what is pending is written before the folder goes.
const std::string& FileName() {
    static const std::string name = [] {
        const std::string file = FuzzScratchFolder() + "f.ini";
        std::atexit([] { UpdateIniFiles(); });
        return file;
    }();
    return name;
}

std::string Part(const std::string& Text, size_t& At) {
    if (At >= Text.size()) return "";
    const size_t end = std::min(Text.find('\1', At), Text.size());
    std::string part = Text.substr(At, end - At);
    At = end + 1;
    return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size == 0 || Size > 64 * 1024) return 0;
    const bool exact = Data[0] & 1;
    const std::string input(reinterpret_cast<const char*>(Data) + 1, Size - 1);
    const size_t nul = input.find('\0');
    const std::string file = input.substr(0, nul);
    TEntry written{"Main", "Key", "Value"};
    if (nul != std::string::npos) {
        const std::string entry = input.substr(nul + 1);
        size_t at = 0;
        written.Section = Part(entry, at);
        written.Name = Part(entry, at);
        written.Value = Part(entry, at);
    }
    {
        std::ofstream out(FileName(), std::ios::binary | std::ios::trunc);
        out << file;
    }
    TIniFile ini(FileName(), exact ? iknExact : iknCaseless);
    ini.DiscardChanges();
    const std::vector<TEntry> before = Entries(ini, true);

    bool refused = false;
    try {
        ini.WriteString(written.Section, written.Name, written.Value);
    } catch (const EIniFileException&) {
        refused = true;
    }
    ini.UpdateFile();
    if (refused) FUZZ_CHECK(FileText(FileName()) == file);
    ini.DiscardChanges();
    const std::vector<TEntry> after = Entries(ini, false);
    if (refused) {
        FUZZ_CHECK(after == before);
        return 0;
    }
    // A name that stands for no key writes nothing.
    if (KeyOf(written.Name, exact).empty()) return 0;
    FUZZ_CHECK(ini.ReadString(written.Section, written.Name, written.Value + "?") == written.Value);
    FUZZ_CHECK(Without(after, written, exact) == Without(before, written, exact));
    return 0;
}
