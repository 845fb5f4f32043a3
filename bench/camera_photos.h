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

// The size of one of the folder's different photographs.
struct TCameraSize {
    Integer Width, Height;
};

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
        std::snprintf(name, sizeof name, "source%02d_%dx%d.jpg", int(v), int(size.Width), int(size.Height));
        const std::string file = Sources + name;
        if (!FileExists(file)) {
            TBitmap b;
            FillCameraPhoto(&b, size.Width, size.Height, v);
            TImgFunctions img(nullptr);
            if (!img.SaveBitmapToFile(&b, file, false, false, 90)) {
                std::fprintf(stderr, "cannot write %s\n", file.c_str());
                std::exit(1);
            }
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
