// The settings store's file under a fuzzer. The input is the file of one root key (one that is no
// store is kept aside whole, and the root starts empty); every value of every key is read with
// each typed reader, one value is written and the store saved, and the file read again holds what
// was read before plus the value written. Saving it once more writes the same text, and the saved
// file is never much larger than the input.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "framework/exceptions.h"
#include "framework/registry.h"
#include "framework/string_list.h"
#include "framework/sysutils.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_folder.h"

namespace {

// Values by key path and value name: the type and the data as the typed readers give it.
using TSnapshot = std::map<std::pair<std::string, std::string>, std::string>;

std::string FileText(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <class F>
std::string Try(F&& Read) {
    try {
        return Read();
    } catch (const ERegistryException& e) {
        return "!" + e.Message;
    }
}

// Reads one value with every typed reader.
void ReadEveryWay(TRegistry& Reg, const std::string& Name) {
    Try([&] { return std::to_string(Reg.ReadFloat(Name)); });
    Try([&] { return std::to_string(Reg.ReadDateTime(Name)); });
    Try([&] { return std::to_string(Reg.ReadDate(Name)); });
    Try([&] { return std::to_string(Reg.ReadTime(Name)); });
    Try([&] { return std::to_string(Reg.ReadCurrency(Name)); });
    Try([&] { return std::to_string(Reg.ReadBool(Name)); });
    Try([&] { return std::to_string(Reg.ReadInteger(Name)); });
}

// What the value holds in the form its type is read in; with AllReaders it is read with every
// typed reader first.
std::string ReadAll(TRegistry& Reg, const std::string& Name, bool AllReaders = false) {
    if (AllReaders) ReadEveryWay(Reg, Name);
    TRegDataInfo info;
    FUZZ_CHECK(Reg.GetDataInfo(Name, info));
    std::string data = std::to_string(int(info.RegData)) + ":" + std::to_string(info.DataSize) + ":";
    switch (info.RegData) {
        case rdString:
        case rdExpandString: return data + Reg.ReadString(Name);
        case rdInteger: return data + std::to_string(Reg.ReadInteger(Name));
        default: {
            std::vector<char> buffer(size_t(info.DataSize) + 1);
            return data + Try([&] {
                       const Integer n = Reg.ReadBinaryData(Name, buffer.data(), Integer(buffer.size()));
                       return std::string(buffer.data(), size_t(n));
                   });
        }
    }
}

// Keys below this depth are read and written with the rest but not compared: opening each by
// its path costs in proportion to the depth.
constexpr int kComparedDepth = 32;

// Every value the keys reachable by path hold (a key name holding "\" cannot be opened).
TSnapshot Snapshot(bool AllReaders) {
    TSnapshot values;
    std::vector<std::pair<std::string, int>> pending{{"", 0}};
    TRegistry reg;
    while (!pending.empty()) {
        const auto [path, depth] = pending.back();
        pending.pop_back();
        if (!reg.OpenKeyReadOnly("\\" + path)) continue;
        TStringList names;
        reg.GetValueNames(&names);
        for (int i = 0; i < names.GetCount(); ++i)
            values[{path, names.Get(i)}] = ReadAll(reg, names.Get(i), AllReaders);
        reg.GetKeyNames(&names);
        if (depth == kComparedDepth) continue;
        for (int i = 0; i < names.GetCount(); ++i)
            if (names.Get(i).find('\\') == std::string::npos)
                pending.emplace_back(path.empty() ? names.Get(i) : path + "\\" + names.Get(i), depth + 1);
    }
    return values;
}

// The store lives in the scratch folder; its file is flushed before the folder goes.
void UseScratchStore() {
    static const bool ready = [] {
        setenv("LUMORA_REGISTRY_DIR", FuzzScratchFolder().c_str(), 1);
        RegistryUnload();
        std::atexit([] { RegistryUnload(); });
        return true;
    }();
    (void)ready;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size > 64 * 1024) return 0;
    UseScratchStore();
    RegistryUnload();
    const std::string file = RegistryFileName(HKEY_CURRENT_USER);
    const std::string input(reinterpret_cast<const char*>(Data), Size);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << input;
    }
    TSnapshot before = Snapshot(true);
    // An input that is no store was kept aside, and the root started empty.
    for (const std::string& kept : RegistryTakeSetAsideFiles()) {
        FUZZ_CHECK(FileText(kept) == input);
        std::remove(kept.c_str());
    }

    // One value written into the first key that holds values (the root when none does), under a
    // name and with a text taken from the input.
    const std::string path = before.empty() ? std::string() : before.begin()->first.first;
    const std::string name = "Fuzz " + input.substr(0, std::min<size_t>(Size, 8));
    const std::string text = input.substr(Size / 2, 16);
    auto write = [&] {
        TRegistry reg;
        if (!reg.OpenKey("\\" + path, true)) return false;
        reg.WriteString(name, text);
        // A value of this name may have been there under another spelling, which it keeps.
        std::erase_if(before,
                      [&](const auto& v) { return v.first.first == path && AnsiSameText(v.first.second, name); });
        TStringList names;
        reg.GetValueNames(&names);
        for (int i = 0; i < names.GetCount(); ++i)
            if (AnsiSameText(names.Get(i), name)) before[{path, names.Get(i)}] = ReadAll(reg, names.Get(i));
        return true;
    };
    const bool written = write();
    FUZZ_CHECK(RegistryFlush());
    const std::string saved = FileText(file);
    FUZZ_CHECK(saved.size() <= 8 * Size + 4096);

    RegistryUnload();
    TSnapshot after = Snapshot(false);
    FUZZ_CHECK(after.size() == before.size());
    FUZZ_CHECK(after == before);
    // Saving what was read writes the same text again.
    if (written) {
        FUZZ_CHECK(write());
        FUZZ_CHECK(RegistryFlush());
        FUZZ_CHECK(FileText(file) == saved);
    }
    return 0;
}
