#pragma once
// A folder of generated photographs for the benchmarks that browse the real window: a few
// different pictures of a camera's sizes with a camera's grain (so a JPEG of one holds about as
// much as a real photograph's), written once as JPEGs, and any number of names linked to them in
// turn.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/synthetic_photo.h"
#include "catalogue/img_functions.h"
#include "framework/file_utils.h"
#include "framework/graphics.h"

namespace bench {

// The synthetic picture shifted by Variant, with grain of a few levels in every channel.
inline void FillCameraPhoto(TBitmap* b, Integer W, Integer H, Integer Variant) {
    FillSyntheticPhoto(b, W, H);
    uint32_t state = 2463534242u + uint32_t(Variant) * 7919u;
    for (Integer y = 0; y < H; ++y) {
        auto* row = static_cast<Byte*>(b->ScanLine(y));
        for (Integer x = 0; x < 3 * W; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const Integer v = row[x] + Integer(state % 13) - 6 + (x / 3 + Variant * 97) % 7;
            row[x] = Byte(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    }
}

// The size of one of the folder's different photographs, and the orientation its file records
// (the Exif value: 1 upright, 6 to be turned a quarter clockwise, as a phone held upright stores
// its photographs).
struct TCameraSize {
    Integer Width, Height;
    Integer Orientation = 1;
};

// Writes the JPEG file anew with an Exif block recording Orientation right after its start.
inline void RecordOrientation(const std::string& File, Integer Orientation) {
    std::FILE* in = std::fopen(File.c_str(), "rb");
    std::vector<unsigned char> bytes;
    if (in) {
        unsigned char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(in);
    }
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
        std::fprintf(stderr, "cannot read %s\n", File.c_str());
        std::exit(1);
    }
    // APP1: "Exif", a little-endian TIFF header and one directory of one entry (0x0112, SHORT).
    const unsigned char o = static_cast<unsigned char>(Orientation);
    const std::vector<unsigned char> exif{0xFF, 0xE1, 0, 34,  'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
                                          1,    0,    0x12, 0x01, 3, 0, 1, 0, 0, 0, o, 0, 0, 0, 0, 0, 0, 0};
    bytes.insert(bytes.begin() + 2, exif.begin(), exif.end());
    const std::string made = File + ".exif";
    std::FILE* out = std::fopen(made.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "cannot write %s\n", made.c_str());
        std::exit(1);
    }
    std::filesystem::rename(made, File);
}

// Folder gets Count names "photoNNNN.jpg" (sorted as listed), hard links to Variants different
// photographs made once in Sources (a folder on the same file system), the one numbered v of the
// size Sizes[v % Sizes.size()]. Answers the names.
inline std::vector<std::string> MakeCameraFolder(const std::string& Folder, const std::string& Sources, Integer Count,
                                                 Integer Variants, const std::vector<TCameraSize>& Sizes) {
    std::filesystem::create_directories(Folder);
    std::filesystem::create_directories(Sources);
    std::vector<std::string> originals;
    for (Integer v = 0; v < Variants; ++v) {
        const TCameraSize size = Sizes[size_t(v) % Sizes.size()];
        char name[64];
        std::snprintf(name, sizeof name, "source%02d_%dx%d_%d.jpg", int(v), int(size.Width), int(size.Height),
                      int(size.Orientation));
        const std::string file = Sources + name;
        if (!FileExists(file)) {
            TBitmap b;
            FillCameraPhoto(&b, size.Width, size.Height, v);
            TImgFunctions img(nullptr);
            const std::string made = Sources + "making_" + name;
            if (!img.SaveBitmapToFile(&b, made, false, false, 90)) {
                std::fprintf(stderr, "cannot write %s\n", made.c_str());
                std::exit(1);
            }
            if (size.Orientation != 1) RecordOrientation(made, size.Orientation);
            std::filesystem::rename(made, file);
        }
        originals.push_back(file);
    }
    std::vector<std::string> names;
    for (Integer i = 0; i < Count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "photo%04d.jpg", int(i));
        const std::string file = Folder + name;
        if (!FileExists(file)) std::filesystem::create_hard_link(originals[size_t(i % Variants)], file);
        names.push_back(file);
    }
    return names;
}

// The same with every photograph W x H.
inline std::vector<std::string> MakeCameraFolder(const std::string& Folder, const std::string& Sources, Integer Count,
                                                 Integer Variants, Integer W = 4000, Integer H = 3000) {
    return MakeCameraFolder(Folder, Sources, Count, Variants, {TCameraSize{W, H}});
}

}  // namespace bench
