// The Windows bitmap reader and writer under a fuzzer; a third of the inputs are read as
// thumbnails read them, shrunk as their rows come.
#include "fuzz/image_codec_fuzz.h"
#include "imaging/formats/bmp_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const Integer shrink = Size % 3 == 2 ? 3 : 0;
    return FuzzImageCodec(
        Data, Size,
        [Size, shrink](TStream* s, TBitmap* b, TIOParamsVals& p, TProgressRec& r, bool only) {
            p.BMPShrinkFactor = shrink;
            BMPDecodeStream(s, b, Int64(Size), p, r, only);
        },
        [](TStream* s, TBitmap* b, TIOParamsVals& p, TProgressRec& r) { BMPEncodeStream(s, b, p, r); });
}
