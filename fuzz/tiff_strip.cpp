// The TIFF reader on damaged variants of arbitrary input (imaging/formats/tests/tiff_variants.h):
// the input cut short, a strip's stream cut by its byte count, the page made a pixel wider, an
// entry's type changed; the input's last bytes pick where. The plain model is the input's first
// page as read whole: a variant that reads gives exactly its pixels, and one cut short or whose
// strips end early fails saying so (the file ends before the picture, or its data is damaged),
// never showing a row's blank tail as the picture. tests/tiff_damage_test.cpp holds libtiff's
// verdict on the same variants of this target's seeds.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/graphics.h"
#include "framework/stream.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "imaging/formats/codec_support.h"
#include "imaging/formats/tests/tiff_variants.h"
#include "imaging/formats/tiff_codec.h"
#include "imaging/img_utils.h"

namespace {

// Pages larger than this are not read, so that a run stays fast.
constexpr Int64 kMaxPixels = 1 << 16;

struct TRead {
    bool Ok = false;
    std::string Failure;
    Integer Width = 0, Height = 0;
    std::vector<Byte> Pixels;
};

TRead Read(const tiffvariants::Bytes& Data) {
    TRead r;
    TMemoryStream s;
    FillFuzzStream(s, Data.data(), Data.size());
    TIOParamsVals p;
    bool aborted = false;
    TProgressRec progress;
    progress.Aborting = &aborted;
    progress.Failure = &r.Failure;
    Integer pages = 0;
    TIFFDecodeStream(nullptr, &s, pages, &p, progress, true);
    if (aborted || pages == 0 || Int64(p.Width) * p.Height > kMaxPixels) return r;
    s.SetPosition(0);
    TBitmap bitmap;
    TIFFDecodeStream(&bitmap, &s, pages, &p, progress, false);
    r.Ok = !aborted;
    r.Width = bitmap.GetWidth();
    r.Height = bitmap.GetHeight();
    if (r.Ok)
        for (Integer y = 0; y < r.Height; ++y) {
            const Byte* row = static_cast<const Byte*>(bitmap.ScanLine(y));
            r.Pixels.insert(r.Pixels.end(), row,
                            row + ImgBitmapRowLen(r.Width, bitmap.GetPixelFormat() == pf1bit ? 1 : 24));
        }
    return r;
}

// What a variant of a page read whole may give: the same pixels, or a failure; a cut file or a
// strip whose stream ends early fails only saying that the file ends or the data is damaged (or
// that no page is left).
void CheckVariant(const TRead& Whole, const tiffvariants::TVariant& Variant, bool Cut) {
    const TRead r = Read(Variant.Data);
    if (r.Ok) {
        FUZZ_CHECK(r.Width == Whole.Width && r.Height == Whole.Height);
        FUZZ_CHECK(r.Pixels == Whole.Pixels);
    } else if (Cut && !r.Failure.empty()) {
        FUZZ_CHECK(r.Failure == ImgCutShortText || r.Failure == ImgDamagedText ||
                   r.Failure == ImgNoSuchPictureText("page", 0, 0) || r.Failure == "This file is not a TIFF file.");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InstallFuzzCoders();

    const tiffvariants::Bytes input(data, data + size);
    const tiffvariants::TLayout layout = tiffvariants::Layout(input);
    if (layout.Entries.empty()) return 0;
    const TRead whole = Read(input);
    if (!whole.Ok) return 0;
    // The choices: the input's last bytes (a directory's values or its next offset, as a rule).
    auto pick = [&](size_t Back) { return size > Back ? Cardinal(data[size - 1 - Back]) : Cardinal(0); };

    CheckVariant(whole, tiffvariants::CutAt(input, size_t(Cardinal(pick(0) | pick(1) << 8) % size)), true);
    if (!layout.ByteCountAt.empty()) {
        const size_t strip = pick(2) % layout.ByteCountAt.size();
        CheckVariant(whole, tiffvariants::WithByteCountLess(input, layout, strip, 1 + pick(3) % 16), true);
    }
    // A page a pixel wider reads only where its strips hold the longer rows (uncompressed rows
    // read on past their strip's byte count), at its new size.
    const tiffvariants::TVariant wider = tiffvariants::Wider(input, layout);
    if (!wider.Data.empty()) {
        const TRead r = Read(wider.Data);
        FUZZ_CHECK(!r.Ok || (r.Width == whole.Width + 1 && r.Height == whole.Height) ||
                   (r.Width == whole.Width && r.Height == whole.Height + 1));
    }
    const size_t entry = pick(4) % layout.Entries.size();
    const std::vector<uint16_t> types = tiffvariants::ChangedTypes(layout.Entries[entry].Type);
    CheckVariant(whole, tiffvariants::WithEntryType(input, layout, entry, types[pick(5) % types.size()]), false);
    return 0;
}
