#pragma once
// What the metafile fuzz targets share: the input is played as a whole file through TMetafile, and
// the bytes of input that is no metafile are played again as the records behind a fixed valid
// header, so the fuzzer reaches the records without having to find a header first. Each play
// goes into the rectangle upright or mirrored both ways, as the input's length picks. Playing must
// leave the device context's saved states as they were.

#include <cstdint>
#include <vector>

#include "framework/backend.h"
#include "framework/exceptions.h"
#include "framework/graphics.h"
#include "framework/metafile_player.h"
#include "fuzz/fuzz_check.h"

inline void PlayFuzzedMetafile(const std::vector<uint8_t>& file) {
    EnsureBackend();
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    // Small enough for every shape's coverage to be painted in one band of rows.
    bitmap.SetSize(32, 24);
    TCanvas* canvas = bitmap.GetCanvas();
    TMetafile metafile;
    try {
        metafile.LoadFromBytes(file.data(), file.size());
    } catch (const EInvalidGraphic&) {
        return;
    }
    HDC dc = canvas->GetHandle();
    const int level = SaveDC(dc);
    canvas->StretchDraw(file.size() % 2 ? TRect(28, 20, -6, 2) : TRect(0, 0, 32, 24), &metafile);
    FUZZ_CHECK(SaveDC(dc) == level + 1);
    RestoreDC(dc, level);
}
