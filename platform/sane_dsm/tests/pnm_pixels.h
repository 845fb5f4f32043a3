#pragma once
// Pictures as scanimage writes them (PNM: P4, P5 or P6, 8 or 16 bits), read as 0x00RRGGBB pixels
// for comparing scans with it.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/types.h"

namespace scantest {

// A picture as 0x00RRGGBB pixels, top row first.
struct TPixels {
    Integer Width = 0;
    Integer Height = 0;
    std::vector<uint32_t> Data;
};

// A PNM file as scanimage writes it (P4, P5 or P6, 8 or 16 bits), with 16-bit samples cut to
// their high byte.
inline TPixels FromPnm(const std::string& FileName) {
    std::ifstream in(FileName, std::ios::binary);
    // The next number of the header, past white space and comment lines.
    auto number = [&in] {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
        Integer v = 0;
        in >> v;
        return v;
    };
    std::string magic;
    in >> magic;
    Integer width = number(), height = number(), maxval = magic == "P4" ? 1 : number();
    in.get();
    TPixels p{width, height, {}};
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t bytesPerSample = maxval > 255 ? 2 : 1;
    for (Integer y = 0; y < height; ++y)
        for (Integer x = 0; x < width; ++x) {
            uint32_t v = 0;
            if (magic == "P4") {
                size_t at = size_t(y) * size_t((width + 7) / 8) + size_t(x / 8);
                v = at < bytes.size() && (bytes[at] & (0x80 >> (x % 8))) ? 0 : 0xFFFFFF;
            } else {
                size_t channels = magic == "P6" ? 3 : 1;
                size_t at = (size_t(y) * size_t(width) + size_t(x)) * channels * bytesPerSample;
                uint32_t c[3];
                for (size_t k = 0; k < 3; ++k) {
                    size_t i = at + (channels == 3 ? k : 0) * bytesPerSample;
                    c[k] = i < bytes.size() ? bytes[i] : 0;  // big-endian: the high byte first
                }
                v = (c[0] << 16) | (c[1] << 8) | c[2];
            }
            p.Data.push_back(v);
        }
    return p;
}

}  // namespace scantest
