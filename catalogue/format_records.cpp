/*
 * Holds the program's seven format records in one shared array, converts each record to and from
 * its one-line text form, and classifies a file name into a kind by its extension. Parsing builds
 * a local record and assigns it only at the end, so a text that fails leaves the target record
 * unchanged. getlmtype keeps a per-thread cache of extension kinds and drops it whenever any
 * record's extension list differs from the copy the cache was built against.
 */
#include "catalogue/format_records.h"

#include <array>
#include <unordered_map>
#include <vector>

#include "framework/exceptions.h"
#include "framework/file_utils.h"
#include "framework/sysutils.h"

// This is a function-local static, built on first call and shared by every caller for the rest of
// the run. Edits made through the returned reference are therefore seen by all later lookups.
TFormatRecords& FormatRecords() {
    static TFormatRecords records;
    return records;
}

bool FormatRecordsEmpty() {
    for (const TFormatRecord& rec : FormatRecords())
        if (!rec.Extensions.empty()) return false;
    return true;
}

std::string FormatRecordToStr(const TFormatRecord& Rec) {
    std::string text = (Rec.Extensions.empty() ? std::string("-") : Rec.Extensions) + "#" +
                       IntToStr(Rec.SelectAction) + "#" + IntToStr(Rec.DoubleClickAction) + "#" +
                       IntToStr(Rec.StorageMethod) + "#" + Rec.Editor;
    // The parser drops one final "#", so an editor that ends in "#" gets a second one. Editor "a#"
    // is written as "...#0#a##" and reads back as "a#". An empty editor leaves the text ending in
    // the fourth "#".
    if (!Rec.Editor.empty() && Rec.Editor.back() == '#') text += '#';
    return text;
}

namespace {

Integer NumberItem(const std::string& Item, Integer Min, Integer Max) {
    const Integer value = StrToInt(Item);
    if (value < Min || value > Max) throw EConvertError("'" + Item + "' is not a valid format record number");
    return value;
}

}  // namespace

void StrToFormatRecord(const std::string& Text, TFormatRecord& Rec) {
    TFormatRecord parsed;
    if (!Text.empty()) {
        std::string text = Text;
        // A final "#" is added when absent, so the editor always ends at one: "x#3#4#0#vi" becomes
        // "...#vi#" and yields editor "vi". An existing final "#" is left alone, which is why the
        // writer doubles one.
        if (text.back() != '#') text += '#';
        std::vector<std::string> items;
        size_t start = 0;
        // Exactly four separators are needed. "x#3#4" gains a final "#" but still has only three,
        // so the fourth search fails and throws.
        for (int i = 0; i < 4; ++i) {
            const size_t at = text.find('#', start);
            if (at == std::string::npos) throw EConvertError("The format record '" + Text + "' is incomplete");
            items.push_back(text.substr(start, at - start));
            start = at + 1;
        }
        parsed.Extensions = items[0] == "-" ? std::string() : items[0];
        parsed.SelectAction = Byte(NumberItem(items[1], 0, 255));
        parsed.DoubleClickAction = Byte(NumberItem(items[2], 0, 255));
        parsed.StorageMethod = ShortInt(NumberItem(items[3], -128, 127));
        parsed.Editor = start < text.size() ? text.substr(start, text.size() - start - 1) : std::string();
    }
    Rec = parsed;
}

void GetFormatRecordbyLMType(TLMFileTypes Kind, TFormatRecord& Rec) {
    if (Kind < FormatKindCount) {
        Rec = FormatRecords()[Kind];
        return;
    }
    Rec = TFormatRecord{};
    Rec.StorageMethod = -1;
}

void LMTypeToFormatRecord(Integer Ordinal, TFormatRecord& Rec) {
    // Ordinals outside 0..6 are mapped to lmnone before the cast, so no invalid enum value reaches
    // the lookup.
    GetFormatRecordbyLMType(Ordinal >= 0 && Ordinal < FormatKindCount ? TLMFileTypes(Ordinal) : lmnone, Rec);
}

void SetFormatEditor(TLMFileTypes Kind, const std::string& Editor) {
    if (Kind < FormatKindCount) FormatRecords()[Kind].Editor = Editor;
}

bool ExtensionInList(const std::string& Ext, const std::string& List) {
    if (Ext.empty()) return false;
    const std::string ext = UpperCase(Ext);
    // This is the first four characters including the point, so ".JPEG" also matches an item
    // ".JPE".
    const std::string cut = ext.substr(0, 4);
    const std::string list = UpperCase(List);
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string item = Trim(std::string_view(list).substr(start, end - start));
        if (!item.empty() && item[0] == '*') item.erase(0, 1);
        if (!item.empty() && (item == ext || item == cut)) return true;
        start = end + 1;
    }
    return false;
}

std::string StripMaskPrefix(const std::string& Mask, bool StripStar, bool StripDot) {
    std::string text = Mask;
    if ((StripStar || StripDot) && !text.empty() && text[0] == '*') text.erase(0, 1);
    if (StripDot && !text.empty() && text[0] == '.') text.erase(0, 1);
    return text;
}

namespace {

TLMFileTypes KindOfExtension(const std::string& Ext, const TFormatRecords& Records) {
    // False extensions win over every record; after them the records are tried in this order and
    // the first list holding the extension decides. Other is a fallback taken only when its list
    // is non-empty, without matching its masks.
    if (ExtensionInList(Ext, FalseExtensions)) return lmImage;
    for (TLMFileTypes kind : {lmImage, lmText, lmSound, lmVideo, lmOffice, lmCustom})
        if (ExtensionInList(Ext, Records[kind].Extensions)) return kind;
    return Records[lmOther].Extensions.empty() ? lmnone : lmOther;
}

}  // namespace

TLMFileTypes getlmtype(const std::string& FileName) {
    // The kinds of the extensions met, kept while the records' lists stay as they are: a folder
    // asks the same few extensions thousands of times, and each list is long.
    struct TKindCache {
        std::array<std::string, FormatKindCount> Lists;
        std::unordered_map<std::string, TLMFileTypes> Kinds;
    };
    thread_local TKindCache cache;
    const TFormatRecords& records = FormatRecords();
    for (size_t i = 0; i < records.size(); ++i) {
        // If any record's list differs from the cached copy, the whole cache is invalidated: all
        // lists are copied again and every cached kind is dropped.
        if (cache.Lists[i] == records[i].Extensions) continue;
        for (size_t k = 0; k < records.size(); ++k) cache.Lists[k] = records[k].Extensions;
        cache.Kinds.clear();
        break;
    }
    const std::string ext = UpperCase(ExtractFileExt(FileName));
    if (auto known = cache.Kinds.find(ext); known != cache.Kinds.end()) return known->second;
    const TLMFileTypes kind = KindOfExtension(ext, records);
    if (cache.Kinds.size() >= 4096) cache.Kinds.clear();
    cache.Kinds.emplace(ext, kind);
    return kind;
}
