/*
 * Keeps a registry-like store of keys and typed values, one in-memory tree for each of three root
 * handles, each tree backed by a text file in a per-user folder. One process-wide Store, guarded
 * by one mutex, holds the roots. Fresh reads a root on first use and reads it again when its
 * file's stamp changes while no change is pending. FlushLocked writes changed roots back with an
 * atomic write when a key closes, on RegistryFlush or RegistryUnload, and at exit. TRegistry keeps
 * only a root handle and a path and finds its key again by that path on every call; TRegIniFile
 * reaches sections by opening a subkey for a while and then reopening its home key.
 */
#include "framework/registry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "framework/atomic_file.h"
#include "framework/file_utils.h"
#include "framework/string_list.h"
#include "framework/sysutils.h"

namespace {

// ---- the in-memory tree ------------------------------------------------------------------------

// A key or value name in the form names are compared in (no regard to case).
std::string Fold(std::string_view name);

// One value of a key. Folded is the case-folded name that lookups use, and Name keeps the spelling
// it was first written with.
struct Value {
    std::string Name;
    std::string Folded;
    DWORD Type = REG_NONE;
    std::string Data;  // texts without their terminating zero; DWORDs as 4 little-endian bytes
};

// A node of the tree. It cannot be copied. Subkeys are keyed by folded name, so lookups ignore
// case and subkeys are listed in folded-name order.
struct Key {
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key();

    std::string Name;
    std::map<std::string, std::unique_ptr<Key>> Subkeys;  // by folded name
    std::vector<Value> Values;                            // in the order they were made

    // The pointer points into Values, so any later AddValue or RemoveValue on this key can
    // invalidate it.
    Value* FindValue(const std::string& folded) {
        auto it = Index.find(folded);
        return it == Index.end() ? nullptr : &Values[it->second];
    }
    // A value of a name the key does not hold yet, made last.
    Value& AddValue(Value v) {
        // The index is recorded before the push, when size() is the new value's position. The
        // caller must first check with FindValue that the name is new: emplace would keep the old
        // entry for a duplicate.
        Index.emplace(v.Folded, Values.size());
        Values.push_back(std::move(v));
        return Values.back();
    }
    // Erasing shifts every later value down one place, so their index entries are renumbered. For
    // example, with A, B and C at 0, 1 and 2, removing B moves C to 1 and rewrites Index[C] to 1.
    // The cost grows with the values after the removed one.
    bool RemoveValue(const std::string& folded) {
        auto it = Index.find(folded);
        if (it == Index.end()) return false;
        const size_t at = it->second;
        Index.erase(it);
        Values.erase(Values.begin() + static_cast<std::ptrdiff_t>(at));
        for (size_t i = at; i < Values.size(); ++i) Index[Values[i].Folded] = i;
        return true;
    }
    // V must belong to this key, because its position comes from pointer arithmetic on Values. The
    // old folded entry is erased before the new one goes in, so the value keeps its place in
    // Values.
    void RenameValue(Value& v, const std::string& name) {
        const size_t at = static_cast<size_t>(&v - Values.data());
        Index.erase(v.Folded);
        v.Name = name;
        v.Folded = Fold(name);
        Index.emplace(v.Folded, at);
    }

private:
    // Where each folded name stands in Values, so a key of any number of values is read in a
    // time in proportion to them.
    std::unordered_map<std::string, size_t> Index;
};

// Frees the keys below without recursion, so a tree of any depth goes without exhausting the stack.
Key::~Key() {
    // Each key's subkeys move onto the pending list before that key is destroyed, so every
    // destructor run here finds an empty map and never recurses.
    std::vector<std::unique_ptr<Key>> pending;
    auto takeSubkeys = [&pending](Key& key) {
        for (auto& entry : key.Subkeys) pending.push_back(std::move(entry.second));
        key.Subkeys.clear();
    };
    takeSubkeys(*this);
    while (!pending.empty()) {
        std::unique_ptr<Key> key = std::move(pending.back());
        pending.pop_back();
        takeSubkeys(*key);
    }
}

// No program keeps keys deeper than this; a file holding deeper key paths is damaged or planted,
// and those keys are left out when it is read.
constexpr size_t kMaxKeyDepth = 512;

// One root of the store. Tree is null until Load runs. Dirty marks changes not yet written, and
// while it is set Fresh never reloads the root. Stamp is the file's stamp as last read or written.
struct Root {
    Root(HKEY handle, const char* name) : Handle(handle), Name(name) {}
    HKEY Handle;
    const char* Name;
    std::unique_ptr<Key> Tree;
    bool Loaded = false;
    bool Dirty = false;
    // The file could not be read and could not be set aside either (for the errno BlockedBy): it
    // is never written over.
    bool Blocked = false;
    int BlockedBy = 0;
    std::string File;
    TFileStamp Stamp;
};

// The single shared state. Every public entry point takes Mutex before touching the roots.
struct Store {
    std::mutex Mutex;
    Root Roots[3] = {{HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
                     {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
                     {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"}};
    // Each successful OpenWith takes the next number. This file only checks currentKey_ for being
    // nonzero, so it means a key is open.
    HKEY NextHandle = 0x1000;
    // The names unreadable files were kept under, until someone asks for them.
    std::vector<std::string> SetAside;
    // Why the last flush could not write a root's file (an errno), 0 when it wrote them all.
    int WriteError = 0;
};

void FlushAtExit();

// The store is created on first use and never freed, so it still exists when FlushAtExit runs at
// exit. Function-local static initialization runs once, so the atexit hook is registered only
// once.
Store& TheStore() {
    static Store* store = [] {
        std::atexit(FlushAtExit);
        return new Store;
    }();
    return *store;
}

// Uses AnsiUpperCase, so "Software" and "SOFTWARE" name the same key or value.
std::string Fold(std::string_view name) {
    return AnsiUpperCase(name);
}

// Empty parts are dropped, so leading, trailing and doubled backslashes have no effect. For
// example, "\A\\B\" gives {"A", "B"}, and an empty path gives {}, which is the root. The loop runs
// while start <= size so that the last part is taken.
std::vector<std::string> SplitKeyPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The joined path has no leading backslash, and {} gives the empty string.
std::string JoinPath(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty()) out += '\\';
        out += p;
    }
    return out;
}

// ---- the text files ----------------------------------------------------------------------------
//
// [Software\Qorvex\Lumora]      a key holding values, or one without subkeys ("[]" is the root);
//                               the keys above it exist by its path
// "Name"="text"                 REG_SZ          @=...  the default value
// "Name"=expand:"text"          REG_EXPAND_SZ
// "Name"=dword:0000002a         REG_DWORD
// "Name"=hex:00,ff              REG_BINARY      hex(N): any other type
// Key names escape %, \, [, ] and control characters as %XX; quoted texts escape \ " and control
// characters with backslashes.

const char kHex[] = "0123456789abcdef";

// Escaping keeps a backslash inside a name from splitting the path and keeps ']' from ending the
// header. For example, "a\b" becomes "a%5cb".
std::string EscapeKeyName(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F || c == '%' || c == '\\' || c == '[' || c == ']') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// A '%' that is not followed by two hex digits is kept as it is, so the function accepts any text
// without failing.
std::string UnescapeKeyName(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
            HexDigitValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Bytes of 0x80 and above pass through unchanged, so UTF-8 text stays readable in the file.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += "\\x";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// Reads a quoted text at Pos; moves Pos past it.
bool ReadQuoted(const std::string& line, size_t& pos, std::string& out) {
    if (pos >= line.size() || line[pos] != '"') return false;
    out.clear();
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        // A backslash that is the last character of the line is taken as itself.
        if (c != '\\' || pos + 1 >= line.size()) {
            out += c;
            continue;
        }
        char e = line[++pos];
        switch (e) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'x':
                if (pos + 2 < line.size() && HexDigitValue(line[pos + 1]) >= 0 && HexDigitValue(line[pos + 2]) >= 0) {
                    out += static_cast<char>(HexDigitValue(line[pos + 1]) * 16 + HexDigitValue(line[pos + 2]));
                    pos += 2;
                }
                break;
            default: out += e; break;
        }
    }
    return false;
}

// Lowercase hex pairs separated by commas: the bytes 00 and ff give "00,ff", and no data gives "".
std::string HexBytes(const std::string& data) {
    std::string out;
    for (size_t i = 0; i < data.size(); ++i) {
        if (i) out += ',';
        unsigned char c = static_cast<unsigned char>(data[i]);
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

// Every byte must be exactly two hex digits with a comma between bytes, so "0,ff" fails. Empty
// text succeeds with empty data.
bool ParseHexBytes(const std::string& text, std::string& out) {
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
        if (i + 1 >= text.size() || HexDigitValue(text[i]) < 0 || HexDigitValue(text[i + 1]) < 0) return false;
        out += static_cast<char>(HexDigitValue(text[i]) * 16 + HexDigitValue(text[i + 1]));
        i += 2;
        if (i < text.size()) {
            if (text[i] != ',') return false;
            ++i;
        }
    }
    return true;
}

// Reads the bytes little-endian, and missing high bytes count as zero. The bytes 2a 00 00 00 give
// 42, and the two bytes 34 12 give 0x1234.
DWORD DwordOf(const std::string& data) {
    DWORD v = 0;
    for (size_t i = 0; i < 4 && i < data.size(); ++i) v |= DWORD(static_cast<unsigned char>(data[i])) << (8 * i);
    return v;
}

// The inverse of DwordOf: 42 becomes the bytes 2a 00 00 00.
std::string DwordData(DWORD v) {
    std::string d(4, '\0');
    for (int i = 0; i < 4; ++i) d[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return d;
}

void WriteValueLine(std::string& out, const Value& v) {
    // The unnamed default value is written as @.
    out += v.Name.empty() ? std::string("@") : Quoted(v.Name);
    out += '=';
    switch (v.Type) {
        case REG_SZ: out += Quoted(v.Data); break;
        case REG_EXPAND_SZ: out += "expand:" + Quoted(v.Data); break;
        case REG_DWORD: {
            // A planted DWORD of another length keeps its bytes.
            if (v.Data.size() != 4) {
                // Written as hex(N), where N is the type number. ParseValueLine reads this back as
                // a REG_DWORD with the same bytes.
                out += "hex(" + std::to_string(v.Type) + "):" + HexBytes(v.Data);
                break;
            }
            char buf[16];
            // %08x gives eight digits, so 42 is written as dword:0000002a.
            std::snprintf(buf, sizeof buf, "dword:%08x", DwordOf(v.Data));
            out += buf;
            break;
        }
        case REG_BINARY: out += "hex:" + HexBytes(v.Data); break;
        default: out += "hex(" + std::to_string(v.Type) + "):" + HexBytes(v.Data); break;
    }
    out += '\n';
}

// Writes the tree below Top in order, depth first, with an explicit stack. A key gets its
// header when it holds values or has no subkeys; the keys above it are made again from the
// headers below them when the file is read, so each key's path is written about once.
void WriteTree(std::string& out, const Key& top) {
    // Subkeys are pushed in reverse so that they pop in map order. The file therefore lists
    // sibling keys in ascending folded-name order.
    std::vector<std::pair<const Key*, std::string>> pending{{&top, std::string()}};
    while (!pending.empty()) {
        auto [key, path] = std::move(pending.back());
        pending.pop_back();
        const bool isRoot = key == &top;
        // The root gets a "[]" header only when it holds values. A key with subkeys but no values
        // gets no header, because Descend makes it again from its children's paths. For example, a
        // lone value under A\B writes only "[A\B]".
        if (!key->Values.empty() || (!isRoot && key->Subkeys.empty())) {
            out += "\n[" + path + "]\n";
            for (const Value& v : key->Values) WriteValueLine(out, v);
        }
        for (auto it = key->Subkeys.rbegin(); it != key->Subkeys.rend(); ++it) {
            const Key* sub = it->second.get();
            // Each part is escaped on its own, so a name containing a backslash stays one part.
            // Paths directly under the root have no leading separator.
            pending.emplace_back(sub, isRoot ? EscapeKeyName(sub->Name) : path + "\\" + EscapeKeyName(sub->Name));
        }
    }
}

std::string TextOf(const Root& root) {
    // The first line starts with ';', so Load skips it as a comment.
    std::string out = std::string("; Lumora registry store: ") + root.Name + "\n";
    WriteTree(out, *root.Tree);
    return out;
}

// Each part is matched by its folded form. A key made here keeps the part's spelling as its Name.
// With create false, the first missing part gives nullptr, and an empty list gives Key itself.
Key* Descend(Key* key, const std::vector<std::string>& parts, bool create) {
    for (const std::string& part : parts) {
        std::string folded = Fold(part);
        auto it = key->Subkeys.find(folded);
        if (it == key->Subkeys.end()) {
            if (!create) return nullptr;
            auto fresh = std::make_unique<Key>();
            fresh->Name = part;
            it = key->Subkeys.emplace(folded, std::move(fresh)).first;
        }
        key = it->second.get();
    }
    return key;
}

bool ParseValueLine(const std::string& line, Value& v) {
    size_t pos = 0;
    // The caller passes only non-empty lines, so line[0] exists. The '=' must come straight after
    // the name.
    if (line[0] == '@') {
        v.Name.clear();
        pos = 1;
    } else if (!ReadQuoted(line, pos, v.Name)) {
        return false;
    }
    if (pos >= line.size() || line[pos] != '=') return false;
    std::string data = line.substr(pos + 1);
    size_t p = 0;
    if (!data.empty() && data[0] == '"') {
        v.Type = REG_SZ;
        return ReadQuoted(data, p, v.Data);
    }
    if (data.rfind("expand:", 0) == 0) {
        v.Type = REG_EXPAND_SZ;
        p = 7;
        return ReadQuoted(data, p, v.Data);
    }
    if (data.rfind("dword:", 0) == 0) {
        v.Type = REG_DWORD;
        char* end = nullptr;
        unsigned long n = std::strtoul(data.c_str() + 6, &end, 16);
        v.Data = DwordData(static_cast<DWORD>(n));
        // strtoul stops at the first character that is not hex, so the whole rest of the line must
        // be used up. A bare "dword:" fails the size check.
        return end && *end == '\0' && data.size() > 6;
    }
    if (data.rfind("hex:", 0) == 0) {
        v.Type = REG_BINARY;
        return ParseHexBytes(data.substr(4), v.Data);
    }
    if (data.rfind("hex(", 0) == 0) {
        size_t close = data.find("):");
        if (close == std::string::npos) return false;
        // The type number in hex(N) is read as decimal.
        v.Type = static_cast<DWORD>(std::strtoul(data.c_str() + 4, nullptr, 10));
        return ParseHexBytes(data.substr(close + 2), v.Data);
    }
    return false;
}

// Keeps an unreadable file under its name + ".bad" (a number added when that is taken); false
// when it cannot be renamed.
bool SetAside(const std::string& file, std::string& keptAs) {
    // Tries name.bad, then name.bad.2 up to name.bad.999. It moves to the next name only when the
    // rename failed with EEXIST.
    for (int n = 1; n < 1000; ++n) {
        keptAs = file + ".bad" + (n == 1 ? std::string() : "." + std::to_string(n));
        if (RenameFile(file, keptAs)) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

void Load(Store& store, Root& root) {
    // Every field is reset before reading. A file that does not exist leaves an empty tree that
    // counts as loaded, and it is not blocked.
    root.Tree = std::make_unique<Key>();
    root.File = RegistryFolder() + root.Name + ".reg";
    root.Stamp = FileStampOf(root.File);
    root.Loaded = true;
    root.Dirty = false;
    root.Blocked = false;
    std::ifstream in(root.File, std::ios::binary);
    if (!in) return;
    Key* current = nullptr;
    bool refused = false;
    // A line that is none of the store's (or a NUL byte, which no text holds) means the file is
    // damaged or not a store at all.
    bool unreadable = false;
    std::string line;
    bool first = true;
    // When the same header appears twice, Descend finds the same key, so the values under both
    // headers merge into it.
    while (!unreadable && std::getline(in, line)) {
        // A byte-order mark an editor put before the first line is no part of it.
        if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        first = false;
        if (line.find('\0') != std::string::npos) {
            unreadable = true;
            break;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        // A header needs '[' first and ']' last. "[]" gives an empty path, which is the root.
        if (line[0] == '[' && line.back() == ']') {
            std::vector<std::string> parts = SplitKeyPath(line.substr(1, line.size() - 2));
            // Depth is counted on the parts before unescaping. Exceeding it sets current to null,
            // so the following value lines are dropped until the next header.
            if (parts.size() > kMaxKeyDepth) {
                // The key and its values are left out.
                refused = true;
                current = nullptr;
                continue;
            }
            for (std::string& p : parts) p = UnescapeKeyName(p);
            current = Descend(root.Tree.get(), parts, true);
            continue;
        }
        Value v;
        if (!ParseValueLine(line, v)) {
            unreadable = true;
            break;
        }
        // Current is also null before the first header, so value lines above any header are
        // ignored.
        if (!current) continue;  // a value of a key left out
        v.Folded = Fold(v.Name);
        // If a value line repeats a name within a key, the later line replaces the earlier one.
        if (Value* old = current->FindValue(v.Folded))
            *old = std::move(v);
        else
            current->AddValue(std::move(v));
    }
    in.close();
    if (unreadable) {
        // Nothing of it is taken: the root starts empty, and the file is kept aside so that no
        // write puts defaults over what the user had.
        root.Tree = std::make_unique<Key>();
        std::string keptAs;
        if (SetAside(root.File, keptAs)) {
            store.SetAside.push_back(keptAs);
            // The stamp is taken again because the file has just been moved away.
            root.Stamp = FileStampOf(root.File);
        } else {
            // This errno is the failed rename's. Blocked keeps FlushLocked from writing this root
            // and makes it report BlockedBy.
            root.BlockedBy = errno;
            root.Blocked = true;
            std::fprintf(stderr, "lumora: %s cannot be read and is left as it is\n", root.File.c_str());
        }
        return;
    }
    if (refused)
        std::fprintf(stderr, "lumora: %s holds keys deeper than %zu levels; they were left out\n", root.File.c_str(),
                     kMaxKeyDepth);
}

Root* FindRoot(Store& store, HKEY handle) {
    for (Root& r : store.Roots)
        if (r.Handle == handle) return &r;
    return nullptr;
}

// The root, read when first used and read again when its file changed while nothing is pending.
Root* Fresh(Store& store, HKEY handle) {
    Root* root = FindRoot(store, handle);
    if (!root) return nullptr;
    // Because a Dirty root is never reloaded, unsaved changes take precedence over edits made to
    // the file meanwhile, and the next flush writes over those edits.
    if (!root->Loaded || (!root->Dirty && !(FileStampOf(root->File) == root->Stamp))) Load(store, *root);
    return root;
}

// Only roots that are loaded and dirty are written. WriteError keeps the errno of the first
// failure, and the result is false if any root failed.
bool FlushLocked(Store& store) {
    bool ok = true;
    store.WriteError = 0;
    auto failed = [&](int Error) {
        if (ok) store.WriteError = Error;
        ok = false;
    };
    for (Root& root : store.Roots) {
        if (!root.Loaded || !root.Dirty) continue;
        if (root.Blocked) {
            failed(root.BlockedBy);
            continue;
        }
        // The store holds the access password's hash: only its owner may read it, and a folder
        // or file made readable by an earlier version is tightened here.
        const std::string folder = ExtractFilePath(root.File);
        ForceDirectories(folder);
        ::chmod(folder.c_str(), 0700);
        if (WriteFileAtomically(root.File, TextOf(root), 0600)) {
            root.Dirty = false;
            // The stamp is updated after the write, so Fresh does not reload the store's own write
            // as an outside change.
            root.Stamp = FileStampOf(root.File);
        } else {
            failed(errno);
        }
    }
    return ok;
}

// Runs at normal process exit through atexit. It takes the lock so that pending changes are
// written without racing another thread.
void FlushAtExit() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.Mutex);
    FlushLocked(store);
}

[[noreturn]] void SetDataFailed(const std::string& name) {
    throw ERegistryException("Failed to set data for '" + name + "'");
}
[[noreturn]] void GetDataFailed(const std::string& name) {
    throw ERegistryException("Failed to get data for '" + name + "'");
}
[[noreturn]] void InvalidDataType(const std::string& name) {
    throw ERegistryException("Invalid data type for '" + name + "'");
}

// Every type other than the four listed, including any hex(N) type, is reported as rdUnknown.
TRegDataType DataTypeOf(DWORD type) {
    switch (type) {
        case REG_SZ: return rdString;
        case REG_EXPAND_SZ: return rdExpandString;
        case REG_DWORD: return rdInteger;
        case REG_BINARY: return rdBinary;
        default: return rdUnknown;
    }
}

// Texts count their terminating zero, so "abc" has size 4. A DWORD has size 4 and binary data has
// its byte count.
Integer DataSizeOf(const Value& v) {
    bool text = v.Type == REG_SZ || v.Type == REG_EXPAND_SZ;
    return static_cast<Integer>(v.Data.size()) + (text ? 1 : 0);
}

std::string Bytes(const void* p, size_t n) {
    return std::string(static_cast<const char*>(p), n);
}

}  // namespace

// Looks in LUMORA_REGISTRY_DIR first, then XDG_CONFIG_HOME/Qorvex, then HOME/.config/Qorvex. With
// HOME unset, the last case gives "/.config/Qorvex/". The folder is worked out again on each call,
// so Load uses the environment at the time of loading.
std::string RegistryFolder() {
    std::string folder;
    if (const char* dir = std::getenv("LUMORA_REGISTRY_DIR"); dir && *dir) {
        folder = dir;
    } else {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        if (config && *config) {
            folder = std::string(config) + "/Qorvex";
        } else {
            const char* home = std::getenv("HOME");
            folder = std::string(home ? home : "") + "/.config/Qorvex";
        }
    }
    // Makes sure the folder ends in '/', so callers can append the file name directly.
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string RegistryFileName(HKEY Root) {
    // Gives an empty string for an unknown handle. It neither loads the root nor takes the lock.
    const ::Root* root = FindRoot(TheStore(), Root);
    return root ? RegistryFolder() + root->Name + ".reg" : std::string();
}

bool RegistryFlush() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.Mutex);
    return FlushLocked(store);
}

int RegistryWriteError() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.Mutex);
    return store.WriteError;
}

std::vector<std::string> RegistryTakeSetAsideFiles() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.Mutex);
    // Calls Fresh on every root first, so damaged files that nothing has read yet are set aside
    // now and included in the list.
    for (Root& root : store.Roots) Fresh(store, root.Handle);
    // The list is cleared after the move, so each kept name is handed out only once.
    std::vector<std::string> kept = std::move(store.SetAside);
    store.SetAside.clear();
    return kept;
}

// Writes pending changes, then drops every tree, so the next use of any root reads its file again.
void RegistryUnload() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.Mutex);
    FlushLocked(store);
    for (Root& root : store.Roots) {
        root.Tree.reset();
        root.Loaded = false;
        root.Dirty = false;
    }
}

// ---- TRegistry ---------------------------------------------------------------------------------

namespace {

// The key a TRegistry has open, found again by its path each time (it may have been deleted).
Key* OpenKeyOf(Store& store, HKEY rootHandle, HKEY current, const std::string& path) {
    // Gives nullptr when no key is open or the root is unknown. Fresh may reload the tree, so the
    // result is valid only while the caller holds the lock.
    if (!current) return nullptr;
    Root* root = Fresh(store, rootHandle);
    if (!root) return nullptr;
    return Descend(root->Tree.get(), SplitKeyPath(path), false);
}

}  // namespace

TRegistry::TRegistry() = default;

TRegistry::TRegistry(LongWord AAccess) : access_(AAccess) {}

// Closing the key also flushes the store.
TRegistry::~TRegistry() {
    CloseKey();
}

void TRegistry::SetRootKey(HKEY Value) {
    // A different root makes the open path meaningless, so the open key is closed, and flushed,
    // first.
    if (Value == rootKey_) return;
    CloseKey();
    rootKey_ = Value;
}

std::string TRegistry::ResolvePath(const std::string& Key) const {
    // A leading backslash makes the name absolute and the current path is ignored. Otherwise the
    // name is appended to the open key's path. With "Software\A" open, "B\C" resolves to
    // "Software\A\B\C" and "\X" resolves to "X".
    bool absolute = !Key.empty() && Key[0] == '\\';
    std::vector<std::string> parts;
    if (!absolute && currentKey_) parts = SplitKeyPath(currentPath_);
    for (std::string& p : SplitKeyPath(Key)) parts.push_back(std::move(p));
    return JoinPath(parts);
}

// InSection uses this path to get back to the key that was open before.
bool TRegistry::OpenPath(std::string& Path) const {
    if (!currentKey_) return false;
    Path = currentPath_;
    return true;
}

bool TRegistry::OpenWith(const std::string& KeyName, bool CanCreate, bool ReadOnly) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.Mutex);
    bool relative = KeyName.empty() || KeyName[0] != '\\';
    // A relative name needs the open key to still exist. If that key was deleted, the open fails
    // instead of building a path under it.
    if (relative && currentKey_ && !OpenKeyOf(store, rootKey_, currentKey_, currentPath_)) return false;
    Root* root = Fresh(store, rootKey_);
    if (!root) return false;
    std::string path = ResolvePath(KeyName);
    Key* key = Descend(root->Tree.get(), SplitKeyPath(path), false);
    // The key is made, and the root marked dirty, only when the plain lookup missed, so opening an
    // existing key leaves nothing pending.
    if (!key && CanCreate) {
        key = Descend(root->Tree.get(), SplitKeyPath(path), true);
        root->Dirty = true;
    }
    if (!key) return false;
    currentKey_ = store.NextHandle++;
    currentPath_ = path;
    readOnly_ = ReadOnly;
    return true;
}

bool TRegistry::OpenKey(const std::string& Key, bool CanCreate) {
    // The key opens read-only when access_ lacks KEY_SET_VALUE. CanCreate still makes keys,
    // because only the methods that change values check readOnly_.
    bool readOnly = (access_ & KEY_SET_VALUE) == 0;
    return OpenWith(Key, CanCreate, readOnly);
}

bool TRegistry::OpenKeyReadOnly(const std::string& Key) {
    return OpenWith(Key, false, true);
}

void TRegistry::CloseKey() {
    // Nothing happens when no key is open. Otherwise every close flushes the store. Write failures
    // are not reported here; RegistryWriteError gives them.
    if (!currentKey_) return;
    currentKey_ = 0;
    currentPath_.clear();
    readOnly_ = false;
    RegistryFlush();
}

bool TRegistry::CreateKey(const std::string& KeyName) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.Mutex);
    bool relative = KeyName.empty() || KeyName[0] != '\\';
    Root* root = Fresh(store, rootKey_);
    std::vector<std::string> parts = SplitKeyPath(ResolvePath(KeyName));
    // Throws when the root is unknown, when the path resolves to the root itself, or when a
    // relative name's base key has gone. An existing key still gives true, and the open key does
    // not change.
    if (!root || parts.empty() || (relative && currentKey_ && !OpenKeyOf(store, rootKey_, currentKey_, currentPath_)))
        throw ERegistryException("Failed to create key " + KeyName);
    if (!Descend(root->Tree.get(), parts, false)) {
        Descend(root->Tree.get(), parts, true);
        root->Dirty = true;
    }
    return true;
}

bool TRegistry::DeleteKey(const std::string& KeyName) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.Mutex);
    Root* root = Fresh(store, rootKey_);
    std::vector<std::string> parts = SplitKeyPath(ResolvePath(KeyName));
    if (!root || parts.empty()) return false;
    // The last part is folded because Subkeys is keyed by folded name. The erase frees the whole
    // subtree through ~Key, and afterwards the path lookups of open TRegistry objects inside it
    // fail.
    std::string last = Fold(parts.back());
    parts.pop_back();
    Key* parent = Descend(root->Tree.get(), parts, false);
    if (!parent || !parent->Subkeys.erase(last)) return false;
    root->Dirty = true;
    return true;
}

bool TRegistry::KeyExists(const std::string& KeyName) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.Mutex);
    Root* root = Fresh(store, rootKey_);
    bool relative = KeyName.empty() || KeyName[0] != '\\';
    // An empty relative name resolves to the open key itself.
    if (!root || (relative && currentKey_ && !OpenKeyOf(store, rootKey_, currentKey_, currentPath_))) return false;
    return Descend(root->Tree.get(), SplitKeyPath(ResolvePath(KeyName)), false) != nullptr;
}

bool TRegistry::HasSubKeys() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.Mutex);
    Key* key = OpenKeyOf(store, rootKey_, currentKey_, currentPath_);
    return key && !key->Subkeys.empty();
}

void TRegistry::GetKeyNames(TStrings* Strings) {
    std::vector<std::string> names;
    {
        Store& store = TheStore();
        std::lock_guard<std::mutex> lock(store.Mutex);
        if (Key* key = OpenKeyOf(store, rootKey_, currentKey_, currentPath_))
            for (const auto& [folded, sub] : key->Subkeys) names.push_back(sub->Name);
    }
    Strings->BeginUpdate();
    Strings->Clear();
    for (const std::string& n : names) Strings->Add(n);
    Strings->EndUpdate();
}

void TRegistry::GetValueNames(TStrings* Strings) {
    std::vector<std::string> names;
    {
        Store& store = TheStore();
        std::lock_guard<std::mutex> lock(store.Mutex);
        // Values are listed in the order they were made, and the default value appears as an empty
        // name.
        if (Key* key = OpenKeyOf(store, rootKey_, currentKey_, currentPath_))
            for (const Value& v : key->Values) names.push_back(v.Name);
    }
    Strings->BeginUpdate();
    Strings->Clear();
    for (const std::string& n : names) Strings->Add(n);
    Strings->EndUpdate();
}

bool TRegistry::GetKeyInfo(TRegKeyInfo& Info) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.Mutex);
    Key* key = OpenKeyOf(store, rootKey_, currentKey_, currentPath_);
    // Info is reset before the lookup, so a failed call leaves zeroes. Lengths are in bytes, and
    // MaxDataLen counts texts with their terminating zero.
    Info = TRegKeyInfo{};
    if (!key) return false;
    Info.NumSubKeys = static_cast<Integer>(key->Subkeys.size());
    for (const auto& [folded, sub] : key->Subkeys)
        Info.MaxSubKeyLen = std::max(Info.MaxSubKeyLen, static_cast<Integer>(sub->Name.size()));
    Info.NumValues = static_cast<Integer>(key->Values.size());
    for (const Value& v : key->Values) {
        Info.MaxValueLen = std::max(Info.MaxValueLen, static_cast<Integer>(v.Name.size()));
        Info.MaxDataLen = std::max(Info.MaxDataLen, DataSizeOf(v));
    }
    return true;
}

bool TRegistry::ValueExists(const std::string& Name) {
    TRegDataInfo info;
    return GetDataInfo(Name, info);
}

bool TRegistry::DeleteValue(const std::string& Name) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.Mutex);
    Key* key = OpenKeyOf(store, rootKey_, currentKey_, currentPath_);
    // A key opened read-only refuses the delete, and so does a missing value; both give false.
    if (!key || readOnly_) return false;
    if (!key->RemoveValue(Fold(Name))) return false;
    FindRoot(store, rootKey_)->Dirty = true;
    return true;
}

void TRegistry::RenameValue(const std::string& OldName, const std::string& NewName) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.Mutex);
    Key* key = OpenKeyOf(store, rootKey_, currentKey_, currentPath_);
    // The call does nothing if NewName is already taken. Because names are compared folded, a
    // change of case only, such as "abc" to "ABC", finds the value itself and is also ignored.
    if (!key || readOnly_ || key->FindValue(Fold(NewName))) return;
    if (Value* v = key->FindValue(Fold(OldName))) {
        key->RenameValue(*v, NewName);
        FindRoot(store, rootKey_)->Dirty = true;
    }
}

bool TRegistry::GetDataInfo(const std::string& ValueName, TRegDataInfo& Info) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.Mutex);
    Info = TRegDataInfo{};
    Key* key = OpenKeyOf(store, rootKey_, currentKey_, currentPath_);
    Value* v = key ? key->FindValue(Fold(ValueName)) : nullptr;
    if (!v) return false;
    Info.RegData = DataTypeOf(v->Type);
    Info.DataSize = DataSizeOf(*v);
    return true;
}

Integer TRegistry::GetDataSize(const std::string& ValueName) {
    TRegDataInfo info;
    // Gives -1 when no key is open or the value does not exist.
    return GetDataInfo(ValueName, info) ? info.DataSize : -1;
}

TRegDataType TRegistry::GetDataType(const std::string& ValueName) {
    TRegDataInfo info;
    return GetDataInfo(ValueName, info) ? info.RegData : rdUnknown;
}

void TRegistry::WriteValue(const std::string& Name, DWORD Type, const std::string& Data) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.Mutex);
    Key* key = OpenKeyOf(store, rootKey_, currentKey_, currentPath_);
    if (!key || readOnly_) SetDataFailed(Name);
    std::string folded = Fold(Name);
    Value* v = key->FindValue(folded);
    // A new value goes after the existing ones. Rewriting a value keeps its place and its first
    // spelling and replaces its type and data.
    if (!v) v = &key->AddValue(Value{Name, folded, Type, {}});
    v->Type = Type;
    v->Data = Data;
    FindRoot(store, rootKey_)->Dirty = true;
}

// The data of a value of the given type; the errors of the typed reads otherwise. The 8-byte
// forms (EightBytes) must be exactly that long.
std::string TRegistry::ReadTyped(const std::string& Name, DWORD Type, bool EightBytes) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.Mutex);
    Key* key = OpenKeyOf(store, rootKey_, currentKey_, currentPath_);
    Value* v = key ? key->FindValue(Fold(Name)) : nullptr;
    if (!v) GetDataFailed(Name);
    if (v->Type != Type) InvalidDataType(Name);
    // For example, a REG_BINARY of 9 bytes raises the get-data error and one of 4 bytes raises the
    // invalid-type error.
    if (EightBytes) {
        if (v->Data.size() > 8) GetDataFailed(Name);
        if (v->Data.size() < 8) InvalidDataType(Name);
    }
    return v->Data;
}

std::string TRegistry::ReadString(const std::string& Name) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.Mutex);
    Key* key = OpenKeyOf(store, rootKey_, currentKey_, currentPath_);
    Value* v = key ? key->FindValue(Fold(Name)) : nullptr;
    // A missing value, or one with empty data, gives "" with no error, whatever its type. Text is
    // cut at its first NUL byte.
    if (!v || v->Data.empty()) return "";
    if (v->Type != REG_SZ && v->Type != REG_EXPAND_SZ) InvalidDataType(Name);
    size_t zero = v->Data.find('\0');
    return zero == std::string::npos ? v->Data : v->Data.substr(0, zero);
}

void TRegistry::WriteString(const std::string& Name, const std::string& Value) {
    WriteValue(Name, REG_SZ, Value);
}

void TRegistry::WriteExpandString(const std::string& Name, const std::string& Value) {
    WriteValue(Name, REG_EXPAND_SZ, Value);
}

Integer TRegistry::ReadInteger(const std::string& Name) {
    // DwordOf fills missing high bytes with zero and ignores bytes past the fourth, so a planted
    // DWORD of another length still reads without an error.
    return static_cast<Integer>(DwordOf(ReadTyped(Name, REG_DWORD, false)));
}

void TRegistry::WriteInteger(const std::string& Name, Integer Value) {
    WriteValue(Name, REG_DWORD, DwordData(static_cast<DWORD>(Value)));
}

bool TRegistry::ReadBool(const std::string& Name) {
    return ReadInteger(Name) != 0;
}

void TRegistry::WriteBool(const std::string& Name, bool Value) {
    WriteInteger(Name, Value ? 1 : 0);
}

Double TRegistry::ReadFloat(const std::string& Name) {
    // The value is the raw bytes of the Double in machine byte order, and it must be exactly 8
    // bytes long.
    std::string data = ReadTyped(Name, REG_BINARY, true);
    Double v;
    std::memcpy(&v, data.data(), sizeof v);
    return v;
}

void TRegistry::WriteFloat(const std::string& Name, Double Value) {
    WriteValue(Name, REG_BINARY, Bytes(&Value, sizeof Value));
}

TDateTime TRegistry::ReadDate(const std::string& Name) {
    // Dates and times are stored the same way as floats, as REG_BINARY.
    return ReadFloat(Name);
}
void TRegistry::WriteDate(const std::string& Name, TDateTime Value) {
    WriteFloat(Name, Value);
}
TDateTime TRegistry::ReadTime(const std::string& Name) {
    return ReadFloat(Name);
}
void TRegistry::WriteTime(const std::string& Name, TDateTime Value) {
    WriteFloat(Name, Value);
}
TDateTime TRegistry::ReadDateTime(const std::string& Name) {
    return ReadFloat(Name);
}
void TRegistry::WriteDateTime(const std::string& Name, TDateTime Value) {
    WriteFloat(Name, Value);
}

Currency TRegistry::ReadCurrency(const std::string& Name) {
    std::string data = ReadTyped(Name, REG_BINARY, true);
    Currency v;
    std::memcpy(&v, data.data(), sizeof v);
    return v;
}

void TRegistry::WriteCurrency(const std::string& Name, Currency Value) {
    WriteValue(Name, REG_BINARY, Bytes(&Value, sizeof Value));
}

Integer TRegistry::ReadBinaryData(const std::string& Name, void* Buffer, Integer BufSize) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.Mutex);
    Key* key = OpenKeyOf(store, rootKey_, currentKey_, currentPath_);
    Value* v = key ? key->FindValue(Fold(Name)) : nullptr;
    if (!v) GetDataFailed(Name);
    TRegDataType type = DataTypeOf(v->Type);
    // Accepts REG_BINARY and the types of hex(N) lines, and rejects texts and DWORDs. A buffer
    // smaller than the data throws instead of truncating. The result is the number of bytes
    // copied.
    if (type != rdBinary && type != rdUnknown) InvalidDataType(Name);
    if (static_cast<Integer>(v->Data.size()) > BufSize) GetDataFailed(Name);
    if (!v->Data.empty()) std::memcpy(Buffer, v->Data.data(), v->Data.size());
    return static_cast<Integer>(v->Data.size());
}

void TRegistry::WriteBinaryData(const std::string& Name, const void* Buffer, Integer BufSize) {
    // A negative BufSize is treated as zero and writes an empty binary value.
    WriteValue(Name, REG_BINARY, Bytes(Buffer, static_cast<size_t>(std::max(BufSize, 0))));
}

// ---- TRegIniFile -------------------------------------------------------------------------------

TRegIniFile::TRegIniFile(const std::string& FileName) : TRegIniFile(FileName, KEY_ALL_ACCESS) {}

TRegIniFile::TRegIniFile(const std::string& FileName, LongWord AAccess) : TRegistry(AAccess), fileName_(FileName) {
    // The first open has no current key, so FileName resolves from the root. This key becomes the
    // home key that sections are opened under.
    OpenKey(FileName, true);
}

// An empty Section runs Body on the home key. Otherwise the section is opened relative to home,
// Body runs, and home is reopened by its absolute path, even when Body throws. With home
// "Software\App" and section "Win", Body runs in "Software\App\Win". Returns false when no key is
// open or the section cannot be opened.
template <class F>
bool TRegIniFile::InSection(const std::string& Section, bool Create, F&& Body) {
    if (Section.empty()) {
        Body();
        return true;
    }
    std::string home;
    if (!OpenPath(home)) return false;
    if (!OpenKey(Section, Create)) return false;
    try {
        Body();
    } catch (...) {
        OpenKey("\\" + home, false);
        throw;
    }
    OpenKey("\\" + home, false);
    return true;
}

std::string TRegIniFile::ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) {
    std::string result = Default;
    InSection(Section, false, [&] {
        // The ValueExists check makes a missing ident give Default instead of "".
        if (ValueExists(Ident)) result = TRegistry::ReadString(Ident);
    });
    return result;
}

Integer TRegIniFile::ReadInteger(const std::string& Section, const std::string& Ident, Integer Default) {
    Integer result = Default;
    InSection(Section, false, [&] {
        if (!ValueExists(Ident)) return;
        // Text values, which this class's WriteInteger writes, are parsed with StrToIntDef and
        // fall back to Default. DWORDs are read directly, and other types throw the invalid-type
        // error.
        if (GetDataType(Ident) == rdString)
            result = StrToIntDef(TRegistry::ReadString(Ident), Default);
        else
            result = TRegistry::ReadInteger(Ident);
    });
    return result;
}

bool TRegIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) {
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TRegIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
    // Makes the section if it is missing, and throws when it cannot be entered.
    if (!InSection(Section, true, [&] { TRegistry::WriteString(Ident, Value); }))
        throw ERegistryException("Failed to set data for '" + Ident + "'");
}

void TRegIniFile::WriteInteger(const std::string& Section, const std::string& Ident, Integer Value) {
    // Integers are stored as text: 42 becomes the REG_SZ "42", which ReadInteger's rdString branch
    // parses back.
    WriteString(Section, Ident, IntToStr(Value));
}

void TRegIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
    WriteInteger(Section, Ident, Value ? 1 : 0);
}

void TRegIniFile::ReadSection(const std::string& Section, TStrings* Strings) {
    // GetValueNames clears Strings itself, so Clear is needed only when the section cannot be
    // opened.
    if (!InSection(Section, false, [&] { GetValueNames(Strings); })) Strings->Clear();
}

void TRegIniFile::ReadSections(TStrings* Strings) {
    // Lists the subkeys of the open key, which is the home key outside InSection.
    GetKeyNames(Strings);
}

void TRegIniFile::ReadSectionValues(const std::string& Section, TStrings* Strings) {
    Strings->BeginUpdate();
    Strings->Clear();
    InSection(Section, false, [&] {
        TStringList names;
        GetValueNames(&names);
        // Each value is read with TRegistry::ReadString, which accepts only text values with data.
        // Pairs come out as "name=value".
        for (int i = 0; i < names.GetCount(); ++i)
            Strings->Add(names.Get(i) + "=" + TRegistry::ReadString(names.Get(i)));
    });
    Strings->EndUpdate();
}

void TRegIniFile::EraseSection(const std::string& Section) {
    // The name resolves relative to the home key, and the section goes with all of its subkeys and
    // values.
    TRegistry::DeleteKey(Section);
}

void TRegIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
    // Removes one value of the section, not a key. When the section is missing, nothing happens.
    InSection(Section, false, [&] { DeleteValue(Ident); });
}
