/*
 * Keeps key/value pairs in a bounded in-memory list and in the "Dimensions_Cache" section of an
 * INI file. GetValue looks in memory first and reads the file only when memory gives an empty
 * value. Memory compares keys case-insensitively, because both keys and values are stored
 * upper-cased there. The file is opened lazily on first use. Writes to it are counted and flushed
 * in batches. Changing the folder or the file name first closes the current file, so held writes
 * land in the old file.
 */
#include "catalogue/cached_double_string_list.h"

#include <algorithm>

#include "catalogue/lm_types.h"
#include "framework/ini_file.h"
#include "framework/string_list.h"
#include "framework/sysutils.h"

namespace {
constexpr const char* kCacheSection = "Dimensions_Cache";
}

TCachedDoubleStringList::TCachedDoubleStringList(TComponent* AOwner) : TComponent(AOwner) {}

// CloseFile may throw when writing; the exception must not leave the destructor.
TCachedDoubleStringList::~TCachedDoubleStringList() {
    try {
        CloseFile();
    } catch (const Exception&) {
        // The cache is only a cache: entries that cannot be written are read again next time.
    }
}

void TCachedDoubleStringList::SetCacheDirectory(const std::string& Value) {
    // Adding the delimiter first means "dir" and "dir/" count as the same folder and do not close
    // the file.
    const std::string folder = AddTrailingDelimiter(Value);
    if (folder == FCacheDirectory) return;
    CloseFile();
    FCacheDirectory = folder;
}

void TCachedDoubleStringList::SetCacheFilename(const std::string& Value) {
    if (Value == FCacheFilename) return;
    CloseFile();
    FCacheFilename = Value;
}

TIniFile* TCachedDoubleStringList::File() {
    if (!FFile) {
        FFile = std::make_unique<TIniFile>(FCacheDirectory + FCacheFilename);
        TStringList keys;
        FFile->ReadSection(kCacheSection, &keys);
        // The entry count when opened sets the starting flush threshold used in AddValue.
        FFileEntries = keys.GetCount();
    }
    return FFile.get();
}

void TCachedDoubleStringList::Flush() {
    FFileEntries += FPending;
    FPending = 0;
    if (FFile) FFile->UpdateFile();
}

void TCachedDoubleStringList::CloseFile() {
    if (!FFile) return;
    // The pointer is moved out before writing, so FFile is null even if UpdateFile throws.
    std::unique_ptr<TIniFile> file = std::move(FFile);
    FPending = 0;
    file->UpdateFile();
}

void TCachedDoubleStringList::AddValue(const std::string& Key, const std::string& Value) {
    FKeys.push_back(UpperCase(Key));
    FValues.push_back(UpperCase(Value));
    // The oldest pairs are dropped first; with FMemoryCacheCount at zero or below, memory keeps
    // nothing.
    while (Integer(FKeys.size()) > FMemoryCacheCount && !FKeys.empty()) {
        FKeys.pop_front();
        FValues.pop_front();
    }
    File()->WriteString(kCacheSection, Key, Value);
    // Flushes when the held writes reach the larger of FlushEvery and the file's entry count. With
    // FlushEvery 10 and 50 entries, it flushes after 50 adds; the count becomes 100, so the next
    // flush comes after 100.
    if (++FPending >= std::max(FlushEvery, FFileEntries)) Flush();
}

std::string TCachedDoubleStringList::GetValue(const std::string& Key) {
    std::string value = FindInMemory(Key);
    if (value.empty()) value = ReadFromFile(Key);
    return value;
}

std::string TCachedDoubleStringList::FindInMemory(const std::string& Key) const {
    const std::string key = UpperCase(Key);
    for (size_t i = 0; i < FKeys.size(); ++i)
        if (FKeys[i] == key) return FValues[i];
    return {};
}

std::string TCachedDoubleStringList::ReadFromFile(const std::string& Key) {
    return File()->ReadString(kCacheSection, Key, "");
}
