// The memory table's reading side: the filter list, sorting and keeping the sorted order, index
// items, Locate, Lookup and LocateByFieldValue.

#include <algorithm>
#include <cstring>

#include "dbgrid/mem_data.h"
#include "framework/sysutils.h"

namespace {

// Quicksort on the positions 0 .. n-1 with the middle record as pivot. Records with equal
// values are ordered by their position against the pivot's (also when descending), so the
// result depends only on the input order.
template <class Item, class ValueOf>
void QuickSort(std::vector<Item>& Items, ValueOf valueOf, TFieldType Type, bool Descending, bool CaseInsensitive) {
    // Ranges shorter than two items are already sorted, so an empty or one-item vector returns at
    // once.
    Integer n = static_cast<Integer>(Items.size());
    if (n < 2) return;
    // An explicit stack of index ranges stands in for recursion; each pass partitions one range
    // and pushes its unsorted halves.
    std::vector<std::pair<Integer, Integer>> ranges{{0, n - 1}};
    while (!ranges.empty()) {
        auto [L, R] = ranges.back();
        ranges.pop_back();
        // P stays the pivot's index for the whole pass. Ties are broken against P, so only K == P
        // compares as equal, and that one item stops both scans.
        Integer I = L, J = R, P = (L + R) / 2;
        TgxMemValue pivot = valueOf(Items[P]);
        auto compare = [&](Integer K) {
            int c = CompareMemValues(Type, valueOf(Items[K]), pivot, CaseInsensitive);
            if (Descending) c = -c;
            if (c == 0) c = K < P ? -1 : (K > P ? 1 : 0);
            return c;
        };
        do {
            while (I <= R && compare(I) < 0) ++I;
            while (J >= L && compare(J) > 0) --J;
            // Once the scans have crossed, the partition of this range is done. I > J ends the
            // loop, and [L, J] and [I, R] are what is left to sort.
            if (I <= J) {
                // Swapping an item with itself is skipped. The indexes still step past it so that
                // the loop can end.
                if (I != J) std::swap(Items[I], Items[J]);
                ++I;
                --J;
            }
        } while (I <= J);
        // A half is pushed only when it holds at least two items.
        if (L < J) ranges.push_back({L, J});
        if (I < R) ranges.push_back({I, R});
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The filter list

Integer TgxMemData::FilterIndexOf(Integer Position) const {
    // FFilterList holds the visible positions plus one, in ascending order. The search looks for
    // Position + 1 and gives its index in the list, or -1. Example: with the list {1,3,4},
    // position 2 looks for 3 and gives 1.
    auto it = std::lower_bound(FFilterList.begin(), FFilterList.end(), Position + 1);
    return it != FFilterList.end() && *it == Position + 1 ? static_cast<Integer>(it - FFilterList.begin()) : -1;
}

// Keeps the filter list in step when a record is inserted at Position. Every stored number at or
// above Position + 1 moves up by one. If Enter is set, the new record's number is then added where
// it belongs.
void TgxMemData::FilterInserted(Integer Position, bool Enter) {
    Integer number = Position + 1;
    auto it = std::lower_bound(FFilterList.begin(), FFilterList.end(), number);
    // The shift comes before the insert so that the new entry itself is not shifted. Example:
    // {1,3,4} with an insert at position 2 becomes {1,4,5}, and after the insert {1,3,4,5}.
    for (auto later = it; later != FFilterList.end(); ++later) ++*later;
    if (Enter) it = FFilterList.insert(it, number);
    // FCurFilter becomes the list index the inserted record holds, or would hold if it was not
    // entered.
    if (FIsFiltered) FCurFilter = static_cast<Integer>(it - FFilterList.begin());
}

// Drops the deleted position's entry, if it had one, and moves every later number down by one.
// Example: {1,3,4,6} with position 3 deleted becomes {1,3,5}.
void TgxMemData::FilterDeleted(Integer Position) {
    Integer number = Position + 1;
    auto it = std::lower_bound(FFilterList.begin(), FFilterList.end(), number);
    if (it != FFilterList.end() && *it == number) it = FFilterList.erase(it);
    for (; it != FFilterList.end(); ++it) --*it;
}

// Runs the filter handler for one stored position. While the handler runs, FFilterRecord points at
// that record and the state is dsFilter. Both are put back on the normal path and when the handler
// throws, so a failing filter leaves the table as it was. A handler that does not touch accept
// keeps the record.
bool TgxMemData::CallFilter(Integer Position) {
    bool accept = true;
    Integer saved = FFilterRecord;
    FFilterRecord = Position;
    TDataSetState state = SetTempState(dsFilter);
    try {
        GetOnFilterRecord()(this, accept);
    } catch (...) {
        RestoreState(state);
        FFilterRecord = saved;
        throw;
    }
    RestoreState(state);
    FFilterRecord = saved;
    return accept;
}

void TgxMemData::SetOnFilterRecord(const TFilterRecordEvent& Value) {
    // Setting a handler, or clearing one, rebuilds the filter list at once.
    TDataSet::SetOnFilterRecord(Value);
    UpdateFilters();
}

// Rebuilds the filter list from scratch over all stored records. The list is cleared and filtering
// turned off first, so without a handler, or on an inactive table, the table ends up unfiltered.
void TgxMemData::UpdateFilters() {
    bool run = GetOnFilterRecord() && GetActive();
    if (run) CheckBrowseMode();
    FFilterList.clear();
    FIsFiltered = false;
    FCurFilter = -1;
    if (!run) return;
    // Controls are disabled and re-enabled here only if no caller has already disabled them. The
    // same flag decides whether this call moves to the first record.
    bool own = !ControlsDisabled();
    if (own) DisableControls();
    try {
        Integer count = RecordCountStored();
        FFilterList.reserve(count);
        for (Integer i = 0; i < count; ++i)
            if (CallFilter(i)) FFilterList.push_back(i + 1);
        ClearBuffers();
        // FIsFiltered is set only when at least one record was rejected. When every record passes,
        // the list still holds every number, but readers go by plain positions.
        FIsFiltered = static_cast<Integer>(FFilterList.size()) < count;
        // A caller that disabled the controls places the table itself.
        if (own) First();
    } catch (...) {
        if (own) EnableControls();
        throw;
    }
    if (own) EnableControls();
}

// Checks the current record against the filter again after it has changed. A record that passes
// leaves the list as it is. A record that fails loses its entry, filtering turns on, and
// FCurFilter points at the entry that now takes its place.
void TgxMemData::FilterCurrentRecord() {
    if (!GetOnFilterRecord() || FCurRec < 0 || FCurRec >= RecordCountStored()) return;
    if (CallFilter(FCurRec)) return;
    auto it = std::lower_bound(FFilterList.begin(), FFilterList.end(), FCurRec + 1);
    if (it != FFilterList.end() && *it == FCurRec + 1) it = FFilterList.erase(it);
    FIsFiltered = true;
    // Example: with the list {1,2,5} and the current record at position 1 rejected, 2 is erased
    // and FCurFilter becomes 1, the index of 5.
    FCurFilter = static_cast<Integer>(it - FFilterList.begin());
}

// ---------------------------------------------------------------------------------------------
// Sorting

void TgxMemData::SetSortOptions(TgxSortOptions Value) {
    // Setting the same options again does not re-sort.
    if (Value == FSortOptions) return;
    FSortOptions = Value;
    SortRecords();
}

// Setting the same name again only looks the sort field up once more, for example after the fields
// have been recreated. The records keep their order. The field counts only while the cursor is
// open and not loading, and only when it has stored memory data.
void TgxMemData::SetSortedField(const std::string& Value) {
    if (Value == FSortedFieldName) {
        TField* field = FCursorOpen && !FLoading && !Value.empty() ? FindField(Value) : nullptr;
        FSortField = field && FMemFields->FindField(field) ? field : nullptr;
        return;
    }
    FSortedFieldName = Value;
    SortRecords();
}

// FSortField is cleared first, so any early return leaves the table with no sort field. The field
// is still recorded while the table is inactive, but the records are moved only when it is active.
void TgxMemData::SortRecords() {
    if (GetActive() && !FLoading) CheckBrowseMode();
    FSortField = nullptr;
    if (FLoading || !FCursorOpen || FSortedFieldName.empty()) return;
    TField* field = FindField(FSortedFieldName);
    TgxMemField* d = field ? FMemFields->FindField(field) : nullptr;
    if (!d) return;
    FSortField = field;
    if (!GetActive()) return;
    UpdateCursorPos();
    // The old position is kept so that, without a filter, the cursor can return to the same row
    // number, which after the sort may hold a different record.
    Integer old = FCurRec;
    // The values are sorted together with the positions they came from, then the records follow.
    struct Key {
        TgxMemValue Value;
        Integer Position;
    };
    // Each record's stored value is fetched once and sorted together with its position. The
    // records themselves are moved only once, after the order is known.
    std::vector<Key> keys(FRecords.size());
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = {TgxMemFields::StoredValue(FRecords[i].Block.get(), d), static_cast<Integer>(i)};
    QuickSort(
        keys, [](const Key& k) { return k.Value; }, d->GetDataType(), FSortOptions.Contains(soDesc),
        FSortOptions.Contains(soCaseInsensitive));
    std::vector<Record> sorted;
    sorted.reserve(FRecords.size());
    for (const Key& k : keys) sorted.push_back(std::move(FRecords[k.Position]));
    FRecords = std::move(sorted);
    // Record positions have changed, so the index items are marked dirty and the filter list is
    // rebuilt over the new positions before the cursor is placed again.
    RecordsMoved();
    IndexesDirty();
    UpdateFilters();
    if (!FIsFiltered) SetRecNo(old + 1);
    Resync({});
}

// Moves the record at From to To and keeps the relative order of the others. Example: [a,b,c,d]
// with From 1 and To 3 becomes [a,c,d,b]. FCurRec follows the moved record even when nothing
// moves.
void TgxMemData::MoveRecord(Integer From, Integer To) {
    FCurRec = To;
    if (From == To) return;
    if (From < To)
        std::rotate(FRecords.begin() + From, FRecords.begin() + From + 1, FRecords.begin() + To + 1);
    else
        std::rotate(FRecords.begin() + To, FRecords.begin() + From, FRecords.begin() + From + 1);
    FIdPositionsValid = false;
    // Only the moved record's new neighbours are checked, because the others keep their relative
    // order. The ascending-id flag can be cleared here but is never set.
    if (FIdsAscending) {
        Integer id = FRecords[To].Id;
        FIdsAscending = (To == 0 || FRecords[To - 1].Id < id) &&
                        (To + 1 == RecordCountStored() || id < FRecords[To + 1].Id);
    }
    // Entries between the two places shift by one toward the gap From left. The moved record's own
    // entry is taken out first and put back at To + 1 only if it was visible. Example: {1,2,4}
    // with From 0 and To 2 drops 1, turns 2 into 1 and 4 stays, then inserts 3, giving {1,3,4}.
    if (!FFilterList.empty()) {
        Integer index = FilterIndexOf(From);
        if (index >= 0) FFilterList.erase(FFilterList.begin() + index);
        for (Integer& n : FFilterList) {
            Integer p = n - 1;
            if (From < To && p > From && p <= To)
                --n;
            else if (To < From && p >= To && p < From)
                ++n;
        }
        auto it = std::lower_bound(FFilterList.begin(), FFilterList.end(), To + 1);
        if (index >= 0) it = FFilterList.insert(it, To + 1);
        if (FIsFiltered) FCurFilter = static_cast<Integer>(it - FFilterList.begin());
    }
    IndexesDirty();
}

// After the current record's sort value has changed, finds its new place by binary search and
// moves it there. Without a sort field, while loading, with fewer than two records or with no
// valid current record, the order is left alone.
void TgxMemData::KeepSortedOrder() {
    Integer count = RecordCountStored();
    if (!FSortField || FLoading || !FCursorOpen || count < 2 || FCurRec < 0 || FCurRec >= count) return;
    TgxMemField* d = FMemFields->FindField(FSortField);
    if (!d) return;
    bool descending = FSortOptions.Contains(soDesc);
    bool ci = FSortOptions.Contains(soCaseInsensitive);
    Integer p = FCurRec;
    TgxMemValue value = TgxMemFields::StoredValue(FRecords[p].Block.get(), d);
    // Record i against the moving record, in the direction of the order.
    auto cmp = [&](Integer i) {
        int c = CompareMemValues(d->GetDataType(), TgxMemFields::StoredValue(FRecords[i].Block.get(), d), value, ci);
        return descending ? -c : c;
    };
    // Finds the first index in [lo, hi) whose record does not belong before the moving value. The
    // range must already be in order, which holds because only record p is out of place.
    auto lowerBound = [&](Integer lo, Integer hi) {
        while (lo < hi) {
            Integer mid = lo + (hi - lo) / 2;
            if (cmp(mid) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    Integer target;
    // If the record before p belongs after it, the record moves left, in front of the first record
    // not before it. Example: [2,4,6,3,8] with p = 3 finds index 1 and gives [2,3,4,6,8].
    if (p > 0 && cmp(p - 1) > 0) {
        target = lowerBound(0, p);
    } else {
        // Otherwise the search runs to the right. Example: [1,5,2,3,7] with p = 1 finds q = 4 (the
        // 7), the target is 3, and the result is [1,2,3,5,7]. If the value at q is equal, the
        // record lands just after that record.
        Integer q = lowerBound(p + 1, count);
        if (q == count)
            target = count - 1;
        else
            target = cmp(q) == 0 ? q : q - 1;
    }
    MoveRecord(p, target);
}

// ---------------------------------------------------------------------------------------------
// Index items

TgxMemIndex::TgxMemIndex(TCollection* Collection) : TCollectionItem(Collection) {}

// An item that is not held by a TgxMemIndexes collection has no table, and GetMemData gives null.
TgxMemData* TgxMemIndex::GetMemData() const {
    auto* indexes = dynamic_cast<TgxMemIndexes*>(GetCollection());
    return indexes ? indexes->GetMemData() : nullptr;
}

// The stale positions are dropped together with setting the flag, so no reader sees an old order.
void TgxMemIndex::SetDirty() {
    FIsDirty = true;
    FPositions.clear();
}

void TgxMemIndex::Bind(TField* Field) {
    FField = Field;
    TgxMemData* table = GetMemData();
    // The table asks to be notified when the bound field is freed.
    if (Field && table) Field->FreeNotification(table);
}

void TgxMemIndex::SetFieldName(const std::string& Value) {
    // Names are compared without regard to case, so a change in case alone keeps the binding and
    // the built order.
    if (AnsiSameText(Value, FFieldName)) return;
    TgxMemData* table = GetMemData();
    if (!table || Value.empty() || table->GetComponentState().Contains(csLoading)) {
        // Bound when the table opens.
        FFieldName = Value;
        Bind(nullptr);
    } else {
        TField* field = table->FieldByName(Value);
        Bind(field);
        // The stored name takes the field's own spelling rather than the one passed in.
        FFieldName = field->GetFieldName();
    }
    SetDirty();
}

// Builds the order on demand, only when it is dirty, bound and the table's cursor is open. In any
// other case the list comes back as it is, possibly empty, so callers check FIsDirty afterwards.
const std::vector<Integer>& TgxMemIndex::GetPositions() {
    TgxMemData* table = GetMemData();
    if (FIsDirty && FField && table && table->FCursorOpen) table->BuildIndex(this);
    return FPositions;
}

// Only the field name is copied. The binding is then looked up in this item's own table, and the
// order is rebuilt later.
void TgxMemIndex::Assign(TPersistent* Source) {
    if (auto* src = dynamic_cast<TgxMemIndex*>(Source)) {
        TgxMemData* table = GetMemData();
        FFieldName = src->FFieldName;
        Bind(table && !FFieldName.empty() ? table->FindField(FFieldName) : nullptr);
        SetDirty();
        return;
    }
    TCollectionItem::Assign(Source);
}

std::string TgxMemIndex::GetDisplayName() {
    return FFieldName.empty() ? TCollectionItem::GetDisplayName() : FFieldName;
}

TgxMemIndexes::TgxMemIndexes(TgxMemData* Owner) : TCollection(TgxMemIndex::StaticClass(), Owner), FMemData(Owner) {}

// Every index item is marked dirty; each one rebuilds on its next GetPositions.
void TgxMemData::IndexesDirty() {
    for (int i = 0; i < FIndexes->GetCount(); ++i) FIndexes->GetItem(i)->SetDirty();
}

void TgxMemData::IndexesInserted() {
    IndexesDirty();
}

// After the record at Position is edited, an index stays valid only if that record still sorts
// between its neighbours in the index. Equal neighbours are allowed. Otherwise, or when the
// position or the field's data cannot be found, the index is marked dirty.
void TgxMemData::IndexesEdited(Integer Position) {
    // Uses the same case rule as BuildIndex, so the check matches how the order was built.
    bool ci = FSortOptions.Contains(soCaseInsensitive);
    for (int i = 0; i < FIndexes->GetCount(); ++i) {
        TgxMemIndex* index = FIndexes->GetItem(i);
        if (index->FIsDirty || !index->FField) continue;
        TgxMemField* d = FMemFields->FindField(index->FField);
        const std::vector<Integer>& list = index->FPositions;
        auto at = std::find(list.begin(), list.end(), Position);
        if (!d || at == list.end()) {
            index->SetDirty();
            continue;
        }
        size_t k = static_cast<size_t>(at - list.begin());
        auto value = [&](Integer p) { return TgxMemFields::StoredValue(FRecords[p].Block.get(), d); };
        TgxMemValue v = value(Position);
        if ((k > 0 && CompareMemValues(d->GetDataType(), value(list[k - 1]), v, ci) > 0) ||
            (k + 1 < list.size() && CompareMemValues(d->GetDataType(), v, value(list[k + 1]), ci) > 0))
            index->SetDirty();
    }
}

// Dirty items are skipped because they rebuild anyway. Built ones drop the deleted position and
// lower every later position by one, and their order stays valid.
void TgxMemData::IndexesDeleted(Integer Position) {
    for (int i = 0; i < FIndexes->GetCount(); ++i) {
        TgxMemIndex* index = FIndexes->GetItem(i);
        if (index->FIsDirty) continue;
        std::vector<Integer>& list = index->FPositions;
        list.erase(std::remove(list.begin(), list.end(), Position), list.end());
        for (Integer& p : list)
            if (p > Position) --p;
    }
}

// Binds each index item again by its stored name, for example after the fields have been
// recreated. A name with no field leaves the item unbound, and every item is marked dirty.
void TgxMemData::RebindIndexes() {
    for (int i = 0; i < FIndexes->GetCount(); ++i) {
        TgxMemIndex* index = FIndexes->GetItem(i);
        index->Bind(index->FFieldName.empty() ? nullptr : FindField(index->FFieldName));
        index->SetDirty();
    }
}

// Sorts the positions 0 .. n-1 by the field's stored value, always ascending whatever soDesc says,
// but with the table's case rule. A field without memory data leaves the item dirty.
void TgxMemData::BuildIndex(TgxMemIndex* Index) {
    TgxMemField* d = Index->FField ? FMemFields->FindField(Index->FField) : nullptr;
    if (!d) return;
    std::vector<Integer>& list = Index->FPositions;
    list.resize(FRecords.size());
    for (size_t i = 0; i < list.size(); ++i) list[i] = static_cast<Integer>(i);
    QuickSort(
        list, [this, d](Integer p) { return TgxMemFields::StoredValue(FRecords[p].Block.get(), d); }, d->GetDataType(),
        false, FSortOptions.Contains(soCaseInsensitive));
    Index->FIsDirty = false;
}

// ---------------------------------------------------------------------------------------------
// Searching

// A search key in the terms of one field.
struct TgxMemData::KeyMatch {
    // The memory field whose stored value is tested.
    TgxMemField* Field = nullptr;
    // A null key finds null values.
    bool Null = false;
    // Text matching: a text field searched with options (else values compare as in sorting).
    bool Text = false;
    bool CaseInsensitive = false;
    bool Partial = false;
    // The key in the field's native form (the text of a text field).
    std::string Native;

    // A view over Native's bytes, valid only while Native is not changed.
    TgxMemValue Key() const { return {reinterpret_cast<const Byte*>(Native.data()), Native.size()}; }

    static bool SameWide(std::string_view A, std::string_view B, bool CaseInsensitive) {
        return (CaseInsensitive ? AnsiCompareText(A, B) : AnsiCompareStr(A, B)) == 0;
    }

    // A null key matches records with no stored value. Other keys compare full values, except text
    // keys, whose lengths are checked first so that a partial key can match a prefix.
    bool Matches(const Byte* Stored) const {
        if (Null) return !TgxMemFields::StoredHasValue(Stored, Field);
        TgxMemValue v = TgxMemFields::StoredValue(Stored, Field);
        TFieldType type = Field->GetDataType();
        if (!Text) return CompareMemValues(type, v, Key(), CaseInsensitive) == 0;
        // Wide text is measured in UTF-8 characters. Example: the partial key "ab" against "abc"
        // gives k = 2 and n = 3, so the first two characters of the value are compared.
        if (type == ftWideString) {
            std::string_view value(reinterpret_cast<const char*>(v.Data), v.Size);
            Integer k = Utf8Length(Native), n = Utf8Length(value);
            if (k == n) return SameWide(value, Native, CaseInsensitive);
            return Partial && k > 0 && k < n && SameWide(Utf8Copy(value, 1, k), Native, CaseInsensitive);
        }
        // Other text is measured in bytes, and a shorter partial key is compared with the same
        // number of leading bytes.
        if (Native.size() == v.Size) return CompareMemValues(type, v, Key(), CaseInsensitive) == 0;
        return Partial && !Native.empty() && Native.size() < v.Size &&
               CompareMemValues(type, {v.Data, Native.size()}, Key(), CaseInsensitive) == 0;
    }

    // The stored value against the key as an order by the field sees them (a partial key looks
    // at the beginnings of the values only).
    int Order(const Byte* Stored) const {
        // Cutting the stored value to the key's length makes every value that starts with the key
        // compare as equal. Those values then form one run in the order.
        TgxMemValue v = TgxMemFields::StoredValue(Stored, Field);
        if (Partial && v.Size > Native.size()) v.Size = Native.size();
        return CompareMemValues(Field->GetDataType(), v, Key(), CaseInsensitive);
    }

    // Whether a stored value matches exactly when its bytes equal the key's: an integer key.
    bool SameBytes() const {
        // Only integer types qualify; for them, equal values mean equal bytes.
        if (Null || Text) return false;
        switch (Field->GetDataType()) {
            case ftSmallint:
            case ftWord:
            case ftInteger:
            case ftAutoInc:
            case ftLargeint: return true;
            default: return false;
        }
    }

    // Whether the records that match form one run in an order sorted with the given case rule,
    // found where Order first stops answering "before".
    bool Ordered(bool SortCaseInsensitive) const {
        // The run exists only when the key's case rule is the one the order was sorted with. Null
        // keys and partial keys on wide text fields always fall back to a scan.
        if (Null || CaseInsensitive != SortCaseInsensitive) return false;
        return !(Text && Partial && Field->GetDataType() == ftWideString);
    }
};

// Converts a search value into a KeyMatch for one field. It returns false when no stored value
// could match. A cleared variant becomes a null key.
bool TgxMemData::MakeKey(TgxMemField* Field, const Variant& Value, TLocateOptions Options, KeyMatch& Key) {
    Key.Field = Field;
    if (VarIsClear(Value)) {
        Key.Null = true;
        return true;
    }
    // Text matching applies only when options are given. Without options, text compares as in
    // sorting, using the sort's case rule.
    Key.Text = Field->GetIsText() && !Options.Empty();
    Key.CaseInsensitive =
        Key.Text ? Options.Contains(loCaseInsensitive) : FSortOptions.Contains(soCaseInsensitive);
    TField* field = Field->GetField();
    if (Field->GetIsText()) {
        // Size counts characters for both kinds of text field.
        Key.Native = Value.AsString();
        // A key with more characters than the field holds cannot match any record.
        if (Utf8Length(Key.Native) > field->GetSize()) return false;
        Key.Partial = Key.Text && Options.Contains(loPartialKey) && !Key.Native.empty();
        return true;
    }
    // A non-text key is laid out in the field's stored form: the buffer is zero-filled to the
    // field's data size and the typed value is copied in. Types not listed stay zero.
    Key.Native.assign(static_cast<size_t>(Field->GetDataSize()), '\0');
    void* dest = Key.Native.data();
    auto put = [dest](auto v) { std::memcpy(dest, &v, sizeof v); };
    switch (Field->GetDataType()) {
        case ftSmallint:
            put(static_cast<SmallInt>(Value.AsInteger()));
            break;
        case ftWord:
            put(static_cast<Word>(Value.AsInteger()));
            break;
        case ftInteger:
        case ftAutoInc:
            put(Value.AsInteger());
            break;
        case ftLargeint:
            put(Value.AsInt64());
            break;
        case ftBoolean:
            // Booleans are stored as a SmallInt of 1 or 0.
            put(static_cast<SmallInt>(Value.AsBoolean() ? 1 : 0));
            break;
        case ftFloat:
        case ftCurrency:
            put(Value.AsDouble());
            break;
        case ftDate:
        case ftTime:
        case ftDateTime: {
            TDateTime dt = Value.AsDateTime();
            // Date, time and BCD values go through DataConvert into the field's native form.
            DataConvert(field, &dt, dest, true);
            break;
        }
        case ftBCD: {
            Currency c = Value.AsCurrency();
            DataConvert(field, &c, dest, true);
            break;
        }
        default:
            break;
    }
    return true;
}

// Linear scan that compares the field's bytes as one number of type Bytes. It gives the lowest
// visible position that holds the key, or -1.
template <class Bytes>
Integer TgxMemData::ScanVisibleFor(const KeyMatch& Key) const {
    if (RecordCountStored() == 0) return -1;
    Bytes key;
    std::memcpy(&key, Key.Native.data(), sizeof key);
    // Where the value lies in every stored record.
    const Byte* first = FRecords.front().Block.get();
    // The value's offset is taken from the first record and used for all of them.
    const size_t offset = size_t(TgxMemFields::StoredValue(first, Key.Field).Data - first);
    auto holds = [&](Integer Position) {
        Bytes value;
        // memcpy reads the value whatever its alignment in the block.
        std::memcpy(&value, FRecords[size_t(Position)].Block.get() + offset, sizeof value);
        return value == key;
    };
    if (!FIsFiltered) {
        for (Integer i = 0; i < RecordCountStored(); ++i)
            if (holds(i)) return i;
        return -1;
    }
    // The filter list is ascending, so the first hit is the lowest visible position.
    for (Integer n : FFilterList)
        if (holds(n - 1)) return n - 1;
    return -1;
}

Integer TgxMemData::ScanVisible(const KeyMatch& Key) const {
    // Integer keys of 2, 4 or 8 bytes use the raw byte scan. Every other key runs Matches on each
    // record.
    if (Key.SameBytes()) {
        // The value's bytes compared as one number, record by record.
        switch (Key.Native.size()) {
            case 2: return ScanVisibleFor<uint16_t>(Key);
            case 4: return ScanVisibleFor<uint32_t>(Key);
            case 8: return ScanVisibleFor<uint64_t>(Key);
            default: break;
        }
    }
    if (!FIsFiltered) {
        for (Integer i = 0; i < RecordCountStored(); ++i)
            if (Key.Matches(FRecords[i].Block.get())) return i;
        return -1;
    }
    for (Integer n : FFilterList)
        if (Key.Matches(FRecords[n - 1].Block.get())) return n - 1;
    return -1;
}

// Binary search over either the given order of positions or the stored positions themselves. It
// returns an index into that order, the first whose record Key.Order does not put before the key.
// Descending flips the sign to follow a descending sort.
Integer TgxMemData::LowerBound(const std::vector<Integer>* Order, bool Descending, const KeyMatch& Key) {
    Integer lo = 0, hi = Order ? static_cast<Integer>(Order->size()) : RecordCountStored();
    while (lo < hi) {
        Integer mid = lo + (hi - lo) / 2;
        Integer p = Order ? (*Order)[mid] : mid;
        int c = Key.Order(FRecords[p].Block.get());
        if (Descending) c = -c;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Without a filter every position is visible. With one, only positions that have an entry in the
// list are.
bool TgxMemData::PositionVisible(Integer Position) const {
    return !FIsFiltered || FilterIndexOf(Position) >= 0;
}

// Finds the lowest visible position matching one field's key, or -1. It uses the sorted order or a
// built index item on that field when the key is Ordered, and a scan otherwise.
Integer TgxMemData::FindOne(TField* Field, const Variant& Value, TLocateOptions Options) {
    CheckBrowseMode();
    UpdateCursorPos();
    TgxMemField* d = FMemFields->FindField(Field);
    if (!d) return -1;
    KeyMatch key;
    if (!MakeKey(d, Value, Options, key)) return -1;
    // While editing or inserting, a null key finds nothing.
    if (key.Null && (GetState() == dsEdit || GetState() == dsInsert)) return -1;
    bool ci = FSortOptions.Contains(soCaseInsensitive);
    if (key.Ordered(ci)) {
        // The sorted order and the index items hold every record, hidden ones too: the matches
        // form one run there, and the first visible position in it wins.
        if (Field == FSortField) {
            // The sorted order is the stored order, so the first visible record in the run is also
            // the lowest visible position.
            for (Integer i = LowerBound(nullptr, FSortOptions.Contains(soDesc), key);
                 i < RecordCountStored() && key.Matches(FRecords[i].Block.get()); ++i)
                if (PositionVisible(i)) return i;
            return -1;
        }
        for (int k = 0; k < FIndexes->GetCount(); ++k) {
            TgxMemIndex* index = FIndexes->GetItem(k);
            if (index->FField != Field) continue;
            const std::vector<Integer>& order = index->GetPositions();
            // An item that could not be built stays dirty, so the search drops to a scan.
            if (index->FIsDirty) break;
            // Equal values may lie in any order of position.
            Integer found = -1;
            for (Integer i = LowerBound(&order, false, key);
                 i < static_cast<Integer>(order.size()) && key.Matches(FRecords[order[i]].Block.get()); ++i)
                if ((found < 0 || order[i] < found) && PositionVisible(order[i])) found = order[i];
            return found;
        }
    }
    return ScanVisible(key);
}

// Finds the lowest visible position where every key matches, or -1. Fields with no matching
// element in KeyValues get a cleared variant and so search for null.
Integer TgxMemData::FindMany(const std::vector<TField*>& Fields, const Variant& KeyValues, TLocateOptions Options) {
    CheckBrowseMode();
    UpdateCursorPos();
    std::vector<KeyMatch> keys(Fields.size());
    for (size_t i = 0; i < Fields.size(); ++i) {
        TgxMemField* d = FMemFields->FindField(Fields[i]);
        if (!d) return -1;
        Integer n = static_cast<Integer>(i);
        Variant value = n < KeyValues.ElementCount() ? KeyValues[n] : Variant();
        if (!MakeKey(d, value, Options, keys[i])) return -1;
    }
    auto matches = [&](Integer p) {
        const Byte* block = FRecords[p].Block.get();
        for (const KeyMatch& key : keys)
            if (!key.Matches(block)) return false;
        return true;
    };
    Integer count = RecordCountStored();
    // Only the first field can use the sorted order. Records in its run are then checked against
    // all the keys.
    if (Fields[0] == FSortField && keys[0].Ordered(FSortOptions.Contains(soCaseInsensitive))) {
        // The records matching the first key form one run of the sorted order.
        for (Integer p = LowerBound(nullptr, FSortOptions.Contains(soDesc), keys[0]);
             p < count && keys[0].Matches(FRecords[p].Block.get()); ++p)
            if (matches(p) && PositionVisible(p)) return p;
        return -1;
    }
    if (FIsFiltered) {
        for (Integer n : FFilterList)
            if (matches(n - 1)) return n - 1;
        return -1;
    }
    for (Integer p = 0; p < count; ++p)
        if (matches(p)) return p;
    return -1;
}

// Searches only an active table with records and a non-blank field list. A name that is a single
// field goes to FindOne with the value as it is. Several fields need an array of values.
Integer TgxMemData::FindRecord(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
    if (!GetActive() || GetRecordCount() == 0 || Trim(KeyFields).empty()) return -1;
    if (TField* field = FindField(KeyFields)) return FindOne(field, KeyValues, Options);
    if (!VarIsArray(KeyValues)) return -1;
    std::vector<TField*> fields;
    GetFieldList(fields, KeyFields);
    if (fields.empty()) return -1;
    return FindMany(fields, KeyValues, Options);
}

// Turns a stored position into a record number: with a filter, the list index plus one, otherwise
// the position plus one. Moving to the current record resyncs it instead.
void TgxMemData::GotoPosition(Integer Position) {
    Integer number = FIsFiltered ? FilterIndexOf(Position) + 1 : Position + 1;
    if (number == GetRecNo())
        Resync({});
    else
        SetRecNo(number);
}

bool TgxMemData::Locate(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
    Integer position = FindRecord(KeyFields, KeyValues, Options);
    if (position < 0) return false;
    // During Lookup the position is only recorded and the cursor stays where it is.
    if (FInLookup)
        FLookupPosition = position;
    else
        GotoPosition(position);
    return true;
}

Variant TgxMemData::GetStoredValue(Integer Position, TField* Field) const {
    // Positions outside the stored records throw ERangeError.
    if (Position < 0 || Position >= RecordCountStored()) throw ERangeError("Record index out of range");
    return StoredVariant(FRecords[static_cast<size_t>(Position)], Field);
}

// Reads a field from a stored record as a Variant. Blobs come from the record's blob list, using
// the field's offset as the index, and a missing blob gives an empty string. Other fields give
// Null when they have no memory data or no stored value.
Variant TgxMemData::StoredVariant(const Record& R, TField* Field) const {
    if (Field->IsBlob()) {
        size_t i = static_cast<size_t>(Field->GetOffset());
        TgxMemBlobData blob = R.Blobs && i < R.Blobs->size() ? (*R.Blobs)[i] : nullptr;
        return Variant(blob ? *blob : std::string());
    }
    TgxMemField* d = FMemFields->FindField(Field);
    const Byte* block = R.Block.get();
    if (!d || !TgxMemFields::StoredHasValue(block, d)) return Variant::Null();
    TgxMemValue v = TgxMemFields::StoredValue(block, d);
    auto get = [&v](auto x) {
        std::memcpy(&x, v.Data, sizeof x);
        return x;
    };
    switch (d->GetDataType()) {
        case ftString:
        case ftWideString:
            return Variant(std::string(reinterpret_cast<const char*>(v.Data), v.Size));
        case ftSmallint:
            return Variant(static_cast<Integer>(get(SmallInt{})));
        case ftWord:
            return Variant(static_cast<Integer>(get(Word{})));
        case ftInteger:
        case ftAutoInc:
            return Variant(get(Integer{}));
        case ftLargeint:
            return Variant(get(Int64{}));
        case ftBoolean:
            return Variant(get(SmallInt{}) != 0);
        case ftFloat:
        case ftCurrency:
            return Variant(get(Double{}));
        case ftDate:
        case ftTime:
        case ftDateTime: {
            TDateTime dt = 0;
            // DataConvert is not const, so it is called through a const_cast.
            const_cast<TgxMemData*>(this)->DataConvert(Field, v.Data, &dt, false);
            return Variant::FromDateTime(dt);
        }
        case ftBCD: {
            Currency c = 0;
            const_cast<TgxMemData*>(this)->DataConvert(Field, v.Data, &c, false);
            return Variant::FromCurrency(c);
        }
        default:
            return Variant::Null();
    }
}

// Gives the value of ResultFields in the first record matching the key. An unknown result field
// gives false. A miss gives an empty string for string fields and false for others. The search
// runs with no options, so text compares as in sorting.
Variant TgxMemData::Lookup(const std::string& KeyFields, const Variant& KeyValues, const std::string& ResultFields) {
    TField* result = FindField(ResultFields);
    if (!result) return Variant(false);
    Variant value = dynamic_cast<TStringField*>(result) ? Variant(std::string()) : Variant(false);
    // FInLookup makes Locate only record the position. It is reset on both paths so a failing
    // search leaves Locate moving the cursor again.
    FInLookup = true;
    FLookupPosition = -1;
    bool found;
    try {
        found = Locate(KeyFields, KeyValues, {});
    } catch (...) {
        FInLookup = false;
        throw;
    }
    FInLookup = false;
    if (found && FLookupPosition >= 0 && FLookupPosition < RecordCountStored())
        value = StoredVariant(FRecords[FLookupPosition], result);
    return value;
}

// Lets the field convert Value as it would for a new record, then scans every stored record,
// filtered ones too, with the sort's case rule. It returns the first match's position plus one, or
// -1.
Integer TgxMemData::LocateByFieldValue(const Variant& Value, const std::string& FieldName) {
    TField* field = FindField(FieldName);
    TgxMemField* d = field ? FMemFields->FindField(field) : nullptr;
    if (!d) return -1;
    // The field converts the value as it would for a new record.
    std::string native;
    // A temporary insert gives the field a record buffer to convert into. The bytes are copied out
    // before Cancel discards the buffer.
    DisableControls();
    try {
        Insert();
        field->SetAsVariant(Value);
        TRecordBuffer b = ActiveBuffer();
        TgxMemValue v = TgxMemFields::BufferValue(b, ValuesOf(b), d);
        native.assign(reinterpret_cast<const char*>(v.Data), v.Size);
        Cancel();
    } catch (...) {
        // Cancel runs only if the insert is still open, and controls are re-enabled before the
        // exception goes on.
        if (GetState() == dsInsert) Cancel();
        EnableControls();
        throw;
    }
    EnableControls();
    TgxMemValue key{reinterpret_cast<const Byte*>(native.data()), native.size()};
    bool ci = FSortOptions.Contains(soCaseInsensitive);
    for (Integer i = 0; i < RecordCountStored(); ++i)
        if (CompareMemValues(d->GetDataType(), TgxMemFields::StoredValue(FRecords[i].Block.get(), d), key, ci) == 0)
            return i + 1;
    return -1;
}
