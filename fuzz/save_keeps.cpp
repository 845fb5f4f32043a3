// What a save keeps of the file a picture came from (imaging/formats/save_keeps.h) against what
// the written file holds: the input is read by its content as a picture (a small one), written by
// every writer, and each feature the file held that the rule says the save keeps must be held by
// the written file again, as the project's readers read it.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/image_codec_fuzz.h"
#include "imaging/formats/imago_io.h"
#include "imaging/formats/lzw_coders.h"
#include "imaging/formats/save_formats.h"
#include "imaging/formats/save_keeps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static const bool installed = [] {
        InstallLZWCoders();
        SetImgDefaultDpiOverride(96);
        return true;
    }();
    (void)installed;
    TMemoryStream input;
    FillFuzzStream(input, Data, Size);
    TBitmap bitmap;
    TImagoIO io(nullptr);
    io.SetAttachedBitmap(&bitmap);
    io.ParamsFromStream(&input);
    if (int64_t(io.GetParams()->Width) * io.GetParams()->Height > kFuzzRoundTripPixels) return 0;
    input.SetPosition(0);
    io.LoadFromStream(&input);
    if (io.GetAborting() || bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0 ||
        bitmap.GetWidth() * int64_t(bitmap.GetHeight()) > kFuzzRoundTripPixels)
        return 0;
    const TIOPictureFields read = *io.GetParams();
    std::set<Integer> types;
    for (const TSaveFormatExt& e : SaveFormatExtensions()) types.insert(e.FileType);
    for (Integer type : types) {
        const std::vector<std::string> unkept = UnkeptBySave(read, &bitmap, {type});
        TMemoryStream written;
        try {
            io.GetParams()->AssignPicture(read);
            io.SaveToStreamOfType(&written, type);
        } catch (...) {
            continue;
        }
        if (io.GetAborting() || written.GetSize() == 0) continue;
        written.SetPosition(0);
        TBitmap again;
        TImagoIO back(nullptr);
        back.SetAttachedBitmap(&again);
        back.LoadFromStream(&written);
        if (back.GetAborting()) continue;
        for (const TFileFeature& f : FileFeatures()) {
            const Integer held = f.Held(read);
            if (held <= 0 || std::find(unkept.begin(), unkept.end(), f.Words(read, held)) != unkept.end()) continue;
            FUZZ_CHECK(f.Held(*back.GetParams()) > 0);
        }
    }
    return 0;
}
