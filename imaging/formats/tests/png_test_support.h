#pragma once
// PNG files built for the codec tests: chunks with their CRC, put into a file.

#include <cstdint>
#include <vector>

#include "framework/types.h"

// A PNG chunk of the type with the data, its length as given (the data's own by default) and its CRC.
inline std::vector<Byte> MakeChunk(const char* Type, const std::vector<Byte>& Data, int64_t Length = -1) {
    std::vector<Byte> c;
    const Cardinal n = Length < 0 ? Cardinal(Data.size()) : Cardinal(Length);
    for (int i = 3; i >= 0; --i) c.push_back(Byte(n >> (8 * i)));
    c.insert(c.end(), Type, Type + 4);
    c.insert(c.end(), Data.begin(), Data.end());
    Cardinal crc = 0xFFFFFFFFu;
    for (size_t i = 4; i < c.size(); ++i) {
        crc ^= c[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    crc ^= 0xFFFFFFFFu;
    for (int i = 3; i >= 0; --i) c.push_back(Byte(crc >> (8 * i)));
    return c;
}

// A PNG file with Inserted put right after its header chunk (which ends at byte 33).
inline std::vector<Byte> AfterHeader(const std::vector<Byte>& File, const std::vector<Byte>& Inserted) {
    std::vector<Byte> out(File.begin(), File.begin() + 33);
    out.insert(out.end(), Inserted.begin(), Inserted.end());
    out.insert(out.end(), File.begin() + 33, File.end());
    return out;
}
