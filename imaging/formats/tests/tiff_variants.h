#pragma once
// Damaged variants of a classic TIFF's first page, each as a cut or one changed field makes it:
// the file cut short, a directory entry's type changed, a strip's byte count made smaller (its
// stream cut), the page made a pixel wider (its strips then end before its rows do).
// fuzz/tiff_strip makes them of arbitrary input and holds the reader's verdict on each to its
// reading of the whole page; tiff_damage_test.cpp has libtiff judge them. Plain C++, for both.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tiffvariants {

using Bytes = std::vector<uint8_t>;

inline uint32_t Get(const Bytes& B, size_t At, int Size, bool BigEndian) {
    uint32_t v = 0;
    for (int i = 0; i < Size; ++i) {
        const uint32_t b = At + size_t(i) < B.size() ? B[At + size_t(i)] : 0;
        v = BigEndian ? (v << 8) | b : v | (b << (8 * i));
    }
    return v;
}

inline void Put(Bytes& B, size_t At, uint32_t V, int Size, bool BigEndian) {
    for (int i = 0; i < Size && At + size_t(i) < B.size(); ++i)
        B[At + size_t(i)] = uint8_t(BigEndian ? V >> (8 * (Size - 1 - i)) : V >> (8 * i));
}

struct TEntryAt {
    size_t At = 0;  // where the entry's 12 bytes start
    uint16_t Tag = 0, Type = 0;
    uint32_t Count = 0;
};

// The first directory of a classic TIFF: its entries that the file holds whole (none when it is no
// classic TIFF), and where the strips' byte counts are stored.
struct TLayout {
    bool BigEndian = false;
    size_t Directory = 0;
    std::vector<TEntryAt> Entries;
    std::vector<size_t> ByteCountAt;
    int ByteCountSize = 4;
};

inline TLayout Layout(const Bytes& B) {
    TLayout l;
    if (B.size() < 8 || !((B[0] == 'I' && B[1] == 'I') || (B[0] == 'M' && B[1] == 'M'))) return l;
    l.BigEndian = B[0] == 'M';
    if (Get(B, 2, 2, l.BigEndian) != 42) return l;
    l.Directory = Get(B, 4, 4, l.BigEndian);
    if (l.Directory > B.size() || B.size() - l.Directory < 2) return l;
    const uint32_t n = Get(B, l.Directory, 2, l.BigEndian);
    for (uint32_t i = 0; i < n && l.Directory + 2 + (size_t(i) + 1) * 12 <= B.size(); ++i) {
        const size_t at = l.Directory + 2 + size_t(i) * 12;
        TEntryAt e{at, uint16_t(Get(B, at, 2, l.BigEndian)), uint16_t(Get(B, at + 2, 2, l.BigEndian)),
                   Get(B, at + 4, 4, l.BigEndian)};
        l.Entries.push_back(e);
        if (e.Tag == 279 && (e.Type == 3 || e.Type == 4) && e.Count < (1u << 20)) {
            l.ByteCountSize = e.Type == 3 ? 2 : 4;
            const size_t bytes = size_t(e.Count) * size_t(l.ByteCountSize);
            const size_t values = bytes <= 4 ? at + 8 : Get(B, at + 8, 4, l.BigEndian);
            for (uint32_t k = 0; k < e.Count && values + (size_t(k) + 1) * size_t(l.ByteCountSize) <= B.size(); ++k)
                l.ByteCountAt.push_back(values + size_t(k) * size_t(l.ByteCountSize));
        }
    }
    return l;
}

struct TVariant {
    std::string What;
    Bytes Data;
};

// The file's first Size bytes.
inline TVariant CutAt(const Bytes& B, size_t Size) {
    return {"cut after " + std::to_string(Size) + " bytes",
            Bytes(B.begin(), B.begin() + std::ptrdiff_t(std::min(Size, B.size())))};
}

// Entry Index of the first directory with its type changed to Type.
inline TVariant WithEntryType(const Bytes& B, const TLayout& L, size_t Index, uint16_t Type) {
    TVariant v{"entry " + std::to_string(L.Entries[Index].Tag) + " of type " + std::to_string(Type), B};
    Put(v.Data, L.Entries[Index].At + 2, Type, 2, L.BigEndian);
    return v;
}

// Strip Strip's byte count made Less smaller (at least 0).
inline TVariant WithByteCountLess(const Bytes& B, const TLayout& L, size_t Strip, uint32_t Less) {
    TVariant v{"strip " + std::to_string(Strip) + " " + std::to_string(Less) + " bytes shorter", B};
    const size_t at = L.ByteCountAt[Strip];
    const uint32_t count = Get(B, at, L.ByteCountSize, L.BigEndian);
    Put(v.Data, at, count > Less ? count - Less : 0, L.ByteCountSize, L.BigEndian);
    return v;
}

// The page one pixel wider, so that its rows ask more of the strips than they hold; empty data
// when the width is no SHORT or LONG in its entry.
inline TVariant Wider(const Bytes& B, const TLayout& L) {
    TVariant v{"a pixel wider", {}};
    for (const TEntryAt& e : L.Entries)
        if (e.Tag == 256 && (e.Type == 3 || e.Type == 4) && e.Count == 1) {
            const int size = e.Type == 3 ? 2 : 4;
            v.Data = B;
            Put(v.Data, e.At + 8, Get(B, e.At + 8, size, L.BigEndian) + 1, size, L.BigEndian);
        }
    return v;
}

// The types an entry's type is changed to: its signed twin (the same numbers), then types that
// hold no whole numbers (text, bytes of no kind, a fraction, a type TIFF does not define).
inline std::vector<uint16_t> ChangedTypes(uint16_t Type) {
    std::vector<uint16_t> types;
    if (Type == 1 || Type == 3 || Type == 4) types.push_back(uint16_t(Type + 5));
    for (uint16_t t : {uint16_t(2), uint16_t(7), uint16_t(11), uint16_t(99)})
        if (t != Type) types.push_back(t);
    return types;
}

}  // namespace tiffvariants
