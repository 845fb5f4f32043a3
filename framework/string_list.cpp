/*
 * String lists: TStrings builds the general operations (name=value access, delimited and
 * line-based text, streaming, moving and exchanging) on virtual primitives such as Get, Put,
 * Insert, Delete, GetObject and PutObject. TStringList stores each string in a vector together
 * with an attached object pointer. Edits that touch many items run inside an update bracket,
 * BeginUpdate/EndUpdate kept by UpdateScope, so TStringList raises OnChanging and OnChange once
 * for the batch instead of once per item. A sorted TStringList keeps its items in CompareStrings
 * order, finds them by binary search and refuses edits that would choose a position.
 */
#include "framework/string_list.h"

#include <algorithm>
#include <iterator>

#include "framework/file_utils.h"
#include "framework/list.h"
#include "framework/memory_limits.h"
#include "framework/stream.h"
#include "framework/sysutils.h"

namespace {

const char* const SSortedListError = "Operation not allowed on sorted string list";
const char* const SDuplicateString = "String list does not allow duplicates";

// The text up to its first character of code 0, as the framework's texts end there.
std::string UpToNul(const std::string& s) {
    size_t nul = s.find('\0');
    return nul == std::string::npos ? s : s.substr(0, nul);
}

bool IsCommaTextBlank(char c) {
    // Byte values 1 to 32 count as blanks. NUL does not, but UpToNul has already cut the text at
    // the first NUL.
    return c >= 1 && static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

// ---- TStrings --------------------------------------------------------------------------------

void TStrings::Error(const std::string& Msg, int Data) {
    // Msg is a Format pattern that receives Data as its one argument.
    throw EStringListError(Format(Msg, {Data}));
}

int TStrings::CompareStrings(const std::string& S1, const std::string& S2) const {
    return AnsiCompareText(S1, S2);
}

void TStrings::Put(int Index, const std::string& S) {
    // Keeps the item's object while replacing its string, by deleting the item and reinserting it
    // at the same index.
    TObject* object = GetObject(Index);
    Delete(Index);
    InsertObject(Index, S, object);
}

void TStrings::InsertObject(int Index, const std::string& S, TObject* AObject) {
    Insert(Index, S);
    PutObject(Index, AObject);
}

int TStrings::Add(const std::string& S) {
    int index = GetCount();
    Insert(index, S);
    return index;
}

int TStrings::AddObject(const std::string& S, TObject* AObject) {
    int index = Add(S);
    PutObject(index, AObject);
    return index;
}

void TStrings::BeginUpdate() {
    // Only the outermost BeginUpdate calls SetUpdateState(true), and it does so while the counter
    // is still zero. Only the EndUpdate that brings the counter back to zero calls
    // SetUpdateState(false), and it does so after the decrement.
    if (FUpdateCount == 0) SetUpdateState(true);
    ++FUpdateCount;
}

void TStrings::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored, so the counter never goes negative.
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0) SetUpdateState(false);
}

namespace {
// Closes an update bracket also when the work inside it raises.
class UpdateScope {
public:
    explicit UpdateScope(TStrings& s) : s_(s) { s_.BeginUpdate(); }
    ~UpdateScope() { s_.EndUpdate(); }
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;

private:
    TStrings& s_;
};
}  // namespace

void TStrings::AddStrings(TStrings* Strings) {
    UpdateScope scope(*this);
    int count = Strings->GetCount();
    // Each string is passed to AddObject together with the same object pointer the source holds.
    for (int i = 0; i < count; ++i) AddObject(Strings->Get(i), Strings->GetObject(i));
}

void TStrings::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TStrings*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    // Self-assignment returns early; otherwise Clear would empty the source before AddStrings
    // reads it.
    if (source == this) return;
    UpdateScope scope(*this);
    Clear();
    // The delimiter and quote character are copied as well, so the copy's DelimitedText matches
    // the source's.
    FDelimiter = source->FDelimiter;
    FQuoteChar = source->FQuoteChar;
    AddStrings(source);
}

void TStrings::Exchange(int Index1, int Index2) {
    UpdateScope scope(*this);
    // Works through Get, Put and PutObject so that a descendant's storage is respected. The first
    // item's string and object are saved before they are overwritten.
    TObject* object = GetObject(Index1);
    std::string text = Get(Index1);
    Put(Index1, Get(Index2));
    PutObject(Index1, GetObject(Index2));
    Put(Index2, text);
    PutObject(Index2, object);
}

void TStrings::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    UpdateScope scope(*this);
    TObject* object = GetObject(CurIndex);
    std::string text = Get(CurIndex);
    // After Delete, the indices above CurIndex drop by one, and NewIndex applies to that shortened
    // list.
    Delete(CurIndex);
    InsertObject(NewIndex, text, object);
}

bool TStrings::Equals(TStrings* Strings) const {
    int count = GetCount();
    if (count != Strings->GetCount()) return false;
    for (int i = 0; i < count; ++i)
        if (Get(i) != Strings->Get(i)) return false;
    return true;
}

int TStrings::IndexOf(const std::string& S) const {
    int count = GetCount();
    for (int i = 0; i < count; ++i)
        if (CompareStrings(Get(i), S) == 0) return i;
    return -1;
}

int TStrings::IndexOfName(const std::string& Name) const {
    int count = GetCount();
    for (int i = 0; i < count; ++i) {
        std::string s = Get(i);
        // The name is everything before the first '=', so a=b=c has name a and value b=c. Lines
        // without '=' have no name and never match.
        size_t eq = s.find('=');
        if (eq != std::string::npos && CompareStrings(s.substr(0, eq), Name) == 0) return i;
    }
    return -1;
}

int TStrings::IndexOfObject(TObject* AObject) const {
    int count = GetCount();
    for (int i = 0; i < count; ++i)
        if (GetObject(i) == AObject) return i;
    return -1;
}

std::string TStrings::GetName(int Index) const {
    std::string s = Get(Index);
    size_t eq = s.find('=');
    return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string TStrings::GetValue(const std::string& Name) const {
    int index = IndexOfName(Name);
    return index >= 0 ? GetValueFromIndex(index) : std::string();
}

void TStrings::SetValue(const std::string& Name, const std::string& Value) {
    int index = IndexOfName(Name);
    // A non-empty value replaces the whole line with Name=Value, adding a blank line first when
    // the name is new. An empty value deletes the line.
    if (!Value.empty()) {
        if (index < 0) index = Add("");
        Put(index, Name + "=" + Value);
    } else if (index >= 0) {
        Delete(index);
    }
}

std::string TStrings::GetValueFromIndex(int Index) const {
    if (Index < 0) return std::string();
    std::string s = Get(Index);
    size_t eq = s.find('=');
    return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

void TStrings::SetValueFromIndex(int Index, const std::string& Value) {
    if (!Value.empty()) {
        if (Index < 0) Index = Add("");
        // For a negative Index a blank line is added first; its name is empty, so the line becomes
        // =Value.
        Put(Index, GetName(Index) + "=" + Value);
    } else if (Index >= 0) {
        Delete(Index);
    }
}

std::string TStrings::GetDelimitedText() const {
    return JoinDelimited(FDelimiter, FQuoteChar);
}

std::string TStrings::JoinDelimited(char Delimiter, char QuoteChar) const {
    int count = GetCount();
    // A single empty item is written as two quote characters, so it differs from an empty list,
    // which yields an empty string.
    if (count == 1 && Get(0).empty()) return std::string(2, QuoteChar);
    std::string result;
    for (int i = 0; i < count; ++i) {
        std::string s = Get(i);
        // An item is quoted when it holds any byte up to space, the quote character or the
        // delimiter. Bytes 0x80 and above never force quoting, and an empty item among others is
        // written as nothing. Example with ',' and '"': items a b and c give "a b",c.
        bool quote = std::any_of(s.begin(), s.end(), [&](char c) {
            return static_cast<unsigned char>(c) <= ' ' || c == QuoteChar || c == Delimiter;
        });
        if (i > 0) result += Delimiter;
        result += quote ? AnsiQuotedStr(s, QuoteChar) : s;
    }
    return result;
}

void TStrings::SetDelimitedText(const std::string& Value) {
    // Only text before the first NUL is parsed, and the list is cleared and refilled inside one
    // update bracket.
    const std::string text = UpToNul(Value);
    const size_t n = text.size();
    UpdateScope scope(*this);
    Clear();
    size_t p = 0;
    while (p < n && IsCommaTextBlank(text[p])) ++p;
    while (p < n) {
        std::string item;
        // A quoted item runs to its closing quote with doubled quotes collapsed, and
        // AnsiExtractQuotedStr moves p past it. An unquoted item stops at a blank or at the
        // delimiter, so an unquoted a b gives two items.
        if (text[p] == FQuoteChar) {
            item = AnsiExtractQuotedStr(text, p, FQuoteChar);
        } else {
            size_t start = p;
            while (p < n && static_cast<unsigned char>(text[p]) > ' ' && text[p] != FDelimiter) ++p;
            item = text.substr(start, p - start);
        }
        Add(item);
        while (p < n && IsCommaTextBlank(text[p])) ++p;
        // A delimiter as the very last character adds a trailing empty item, so a, gives a and an
        // empty string. A leading delimiter gives an empty first item, so ,a gives an empty string
        // and a.
        if (p < n && text[p] == FDelimiter) {
            if (p + 1 == n) Add("");
            do {
                ++p;
            } while (p < n && IsCommaTextBlank(text[p]));
        }
    }
}

std::string TStrings::GetCommaText() const {
    return JoinDelimited(',', '"');
}

void TStrings::SetCommaText(const std::string& Value) {
    // CommaText sets the list's delimiter and quote character for good, whereas GetCommaText uses
    // ',' and '"' only for its own output.
    FDelimiter = ',';
    FQuoteChar = '"';
    SetDelimitedText(Value);
}

std::string TStrings::GetText() const {
    std::string result;
    int count = GetCount();
    for (int i = 0; i < count; ++i) {
        result += Get(i);
        // Every line, including the last, is followed by LineBreak.
        result += LineBreak;
    }
    return result;
}

void TStrings::SetText(const std::string& Value) {
    const std::string text = UpToNul(Value);
    const size_t n = text.size();
    UpdateScope scope(*this);
    Clear();
    size_t p = 0;
    while (p < n) {
        size_t start = p;
        while (p < n && text[p] != '\r' && text[p] != '\n') ++p;
        Add(text.substr(start, p - start));
        if (p < n && text[p] == '\r') ++p;
        if (p < n && text[p] == '\n') ++p;
    }
}

void TStrings::LoadFromFile(const std::string& FileName) {
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

void TStrings::LoadFromStream(TStream* Stream) {
    // Reads only from the current position to the end. A short or failed Read stops the loop, and
    // the text keeps whatever arrived.
    Int64 size = Stream->GetSize() - Stream->GetPosition();
    std::string data(static_cast<size_t>(std::max<Int64>(size, 0)), '\0');
    size_t got = 0;
    while (got < data.size()) {
        Int64 n = Stream->Read(data.data() + got, static_cast<Int64>(data.size() - got));
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    data.resize(got);
    SetText(data);
}

void TStrings::SaveToFile(const std::string& FileName) const {
    TFileStream stream(FileName, fmCreate);
    SaveToStream(&stream);
}

void TStrings::SaveToStream(TStream* Stream) const {
    std::string data = GetText();
    Stream->WriteBuffer(data.data(), static_cast<Int64>(data.size()));
}

// ---- TStringList ----------------------------------------------------------------------------

TStringList::~TStringList() {
    OnChange = nullptr;
    OnChanging = nullptr;
}

void TStringList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= GetCount()) Error(SListIndexError, Index);
}

void TStringList::Changed() {
    // Handlers fire only outside update brackets; inside one, SetUpdateState fires them once at
    // the start and once at the end.
    if (GetUpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
    if (GetUpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::SetUpdateState(bool Updating) {
    if (Updating)
        Changing();
    else
        Changed();
}

int TStringList::CompareStrings(const std::string& S1, const std::string& S2) const {
    return FCaseSensitive ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

std::string TStringList::Get(int Index) const {
    CheckIndex(Index);
    return FList[static_cast<size_t>(Index)].FString;
}

TObject* TStringList::GetObject(int Index) const {
    CheckIndex(Index);
    return FList[static_cast<size_t>(Index)].FObject;
}

void TStringList::Put(int Index, const std::string& S) {
    // Sorted lists forbid replacing a string because the new one could break the order.
    if (FSorted) Error(SSortedListError, 0);
    CheckIndex(Index);
    Changing();
    FList[static_cast<size_t>(Index)].FString = S;
    Changed();
}

void TStringList::PutObject(int Index, TObject* AObject) {
    CheckIndex(Index);
    Changing();
    FList[static_cast<size_t>(Index)].FObject = AObject;
    Changed();
}

void TStringList::Grow() {
    // Growth step is 4 while capacity is at most 8, 16 up to 64, and a quarter of the capacity
    // beyond that. From 0 the capacity goes 4, 8, 12, 28, 44, 60, 76, 95.
    int delta = FCapacity > 64 ? FCapacity / 4 : (FCapacity > 8 ? 16 : 4);
    SetCapacity(FCapacity + delta);
}

void TStringList::SetCapacity(int NewCapacity) {
    // A capacity below the current count or above MaxListSize raises SListCapacityError with the
    // requested value.
    if (NewCapacity < GetCount() || NewCapacity > MaxListSize) Error(SListCapacityError, NewCapacity);
    if (!MemoryCanHold(UInt64(NewCapacity) * sizeof(TStringItem))) OutOfMemoryError();
    AllocateOrRaise([&] {
        // reserve cannot shrink a vector, so a smaller capacity moves the items into a new vector
        // reserved at exactly that size.
        if (NewCapacity < FCapacity) {
            std::vector<TStringItem> shrunk;
            shrunk.reserve(static_cast<size_t>(NewCapacity));
            std::move(FList.begin(), FList.end(), std::back_inserter(shrunk));
            FList.swap(shrunk);
        } else {
            FList.reserve(static_cast<size_t>(NewCapacity));
        }
    });
    // FCapacity records the requested capacity; InsertItem compares it with the count to decide
    // when to Grow.
    FCapacity = NewCapacity;
}

void TStringList::InsertItem(int Index, const std::string& S, TObject* AObject) {
    Changing();
    if (GetCount() == FCapacity) Grow();
    FList.insert(FList.begin() + Index, TStringItem{S, AObject});
    Changed();
}

void TStringList::Insert(int Index, const std::string& S) {
    InsertObject(Index, S, nullptr);
}

void TStringList::InsertObject(int Index, const std::string& S, TObject* AObject) {
    if (FSorted) Error(SSortedListError, 0);
    if (Index < 0 || Index > GetCount()) Error(SListIndexError, Index);
    InsertItem(Index, S, AObject);
}

int TStringList::Add(const std::string& S) {
    return AddObject(S, nullptr);
}

int TStringList::AddObject(const std::string& S, TObject* AObject) {
    int index = GetCount();
    // Unsorted lists append, and sorted ones insert at Find's position. On a match, dupIgnore
    // returns the existing index without inserting, dupError raises, and dupAccept inserts before
    // the first equal item.
    if (FSorted && Find(S, index)) {
        if (FDuplicates == dupIgnore) return index;
        if (FDuplicates == dupError) Error(SDuplicateString, 0);
    }
    InsertItem(index, S, AObject);
    return index;
}

void TStringList::Delete(int Index) {
    CheckIndex(Index);
    Changing();
    FList.erase(FList.begin() + Index);
    Changed();
}

void TStringList::Clear() {
    if (FList.empty()) return;
    Changing();
    FList.clear();
    // Capacity is reset to zero only after the items are gone, because SetCapacity refuses a value
    // below the count.
    SetCapacity(0);
    Changed();
}

void TStringList::Exchange(int Index1, int Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    Changing();
    std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
    Changed();
}

void TStringList::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    if (FSorted) Error(SSortedListError, 0);
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    Changing();
    auto first = FList.begin();
    if (CurIndex < NewIndex)
        std::rotate(first + CurIndex, first + CurIndex + 1, first + NewIndex + 1);
    else
        std::rotate(first + NewIndex, first + CurIndex, first + CurIndex + 1);
    Changed();
}

int TStringList::IndexOf(const std::string& S) const {
    // Sorted lists use the binary search; unsorted ones use the linear search of TStrings.
    if (!FSorted) return TStrings::IndexOf(S);
    int index = -1;
    return Find(S, index) ? index : -1;
}

bool TStringList::Find(const std::string& S, int& Index) const {
    bool found = false;
    int lo = 0;
    int hi = GetCount() - 1;
    while (lo <= hi) {
        // Binary search that leaves Index at the insertion point when S is absent. On a match with
        // dupAccept it keeps going left and ends on the first equal item. Otherwise it sets lo to
        // the match, which ends the loop.
        int mid = lo + (hi - lo) / 2;
        int c = CompareStrings(FList[static_cast<size_t>(mid)].FString, S);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                if (FDuplicates != dupAccept) lo = mid;
            }
        }
    }
    Index = lo;
    return found;
}

void TStringList::QuickSort(const TStringListSortCompare& Compare) {
    if (GetCount() < 2) return;
    auto compare = [&](int a, int b) { return Compare(this, a, b); };
    // The comparator may edit the list: every exchange checks its positions.
    auto exchange = [&](int a, int b) {
        CheckIndex(a);
        CheckIndex(b);
        std::swap(FList[static_cast<size_t>(a)], FList[static_cast<size_t>(b)]);
    };
    // One Changing and one Changed bracket the whole sort instead of each exchange.
    Changing();
    lumora_detail::SafeQuickSort(0, GetCount() - 1, compare, exchange);
    Changed();
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
    // Does nothing on a sorted list or with an empty comparator.
    if (!FSorted && Compare) QuickSort(Compare);
}

void TStringList::Sort() {
    CustomSort([](TStringList* list, int a, int b) {
        return list->CompareStrings(list->FList[static_cast<size_t>(a)].FString,
                                    list->FList[static_cast<size_t>(b)].FString);
    });
}

void TStringList::SetSorted(bool Value) {
    if (FSorted == Value) return;
    // Sort runs before FSorted is set, because CustomSort does nothing on a sorted list.
    if (Value) Sort();
    FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
    if (FCaseSensitive == Value) return;
    FCaseSensitive = Value;
    // A sorted list is re-sorted under the new comparison. FSorted is cleared meanwhile so that
    // CustomSort runs.
    if (FSorted) {
        FSorted = false;
        Sort();
        FSorted = true;
    }
}
