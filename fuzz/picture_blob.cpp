// A picture cell's value on arbitrary bytes: the bytes as they are and behind a picture-field
// header of their length are read by every graphic class (and the bitmap, without one) and drawn
// into a cell stretched, and centred and selected through a buffer. A read may refuse the
// bytes with the framework's exception, and then leaves the picture as it was; nothing else may
// raise.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "framework/byte_order.h"
#include "framework/exceptions.h"
#include "framework/testing/ui_test.h"
#include "fuzz/fuzz_check.h"
#include "treelist/picture_value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    static bool started = [] {
        uitest::Start();
        return true;
    }();
    (void)started;
    const std::string plain(reinterpret_cast<const char*>(data), size);
    std::string headed(8, '\0');
    StoreLE16(reinterpret_cast<uint8_t*>(headed.data()), 1);
    StoreLE16(reinterpret_cast<uint8_t*>(headed.data()) + 2, 0x100);
    StoreLE32(reinterpret_cast<uint8_t*>(headed.data()) + 4, uint32_t(size));
    headed += plain;
    FUZZ_CHECK(PictureDataOffset(headed) == 8);

    TBitmap target;
    target.SetPixelFormat(pf24bit);
    target.SetSize(48, 32);
    TCanvas* canvas = target.GetCanvas();
    canvas->GetBrush()->SetColor(clTeal);
    TBitmap buffer;
    for (TGraphicClass cls :
         {TGraphicClass(nullptr), TBitmap::StaticClass(), TIcon::StaticClass(), TMetafile::StaticClass()})
        for (const std::string* value : std::initializer_list<const std::string*>{&plain, &headed}) {
            TPicture picture;
            try {
                LoadPictureFromVariant(&picture, cls, Variant(*value));
            } catch (const Exception&) {
                FUZZ_CHECK(picture.GetGraphic() == nullptr || (!cls && picture.GetBitmap()->GetEmpty()));
            }
            if (value->size() < 8 || (value == &headed && size == 0)) FUZZ_CHECK(picture.GetGraphic() == nullptr);
            DrawPictureInRect(canvas, TRect{4, 3, 44, 29}, &picture, true, false, false, nullptr);
            DrawPictureInRect(canvas, TRect{4, 3, 44, 29}, &picture, false, false, true, &buffer);
        }
    return 0;
}
