// The Exif orientation reader under a fuzzer: the input is an APP1 segment's data, handed over as
// a copy of exactly its size so that a read past it is caught. The orientation read is one of the
// eight, and turning a small picture of distinct pixels upright by it gives the turned size and
// keeps every pixel. Marking the block upright changes at most the orientation's two bytes, and
// the block then reads 1.

#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/graphics.h"
#include "fuzz/fuzz_check.h"
#include "imaging/formats/orientation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::vector<Byte> block(Data, Data + Size);
    const Integer o = ExifOrientation(block.empty() ? nullptr : block.data(), block.size());
    FUZZ_CHECK(o >= 1 && o <= 8);
    // A picture of distinct pixels, 3 x 2 or turned.
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(3, 2);
    int sum = 0;
    for (Integer y = 0; y < 2; ++y) {
        auto* row = static_cast<Byte*>(bitmap.ScanLine(y));
        for (Integer x = 0; x < 3; ++x) {
            std::memset(row + x * 3, 1 + y * 3 + x, 3);
            sum += 1 + y * 3 + x;
        }
    }
    ImgOrientUpright(&bitmap, o);
    FUZZ_CHECK(bitmap.GetWidth() == (ImgOrientationTurns(o) ? 2 : 3));
    FUZZ_CHECK(bitmap.GetHeight() == (ImgOrientationTurns(o) ? 3 : 2));
    int turned = 0;
    for (Integer y = 0; y < bitmap.GetHeight(); ++y)
        for (Integer x = 0; x < bitmap.GetWidth(); ++x) turned += static_cast<Byte*>(bitmap.ScanLine(y))[x * 3];
    FUZZ_CHECK(turned == sum);

    std::vector<Byte> marked = block;
    ExifMarkUpright(marked.empty() ? nullptr : marked.data(), marked.size());
    FUZZ_CHECK(ExifOrientation(marked.empty() ? nullptr : marked.data(), marked.size()) == 1);
    size_t changed = 0;
    for (size_t i = 0; i < block.size(); ++i) changed += marked[i] != block[i];
    FUZZ_CHECK(changed <= 2);
    return 0;
}
