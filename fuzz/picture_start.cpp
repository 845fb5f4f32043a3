// A picture an I/O component is given starts with nothing of the picture before
// (imaging/formats/tests/picture_start_check.h): the input chooses picture A's type, the path B
// takes, and the fields of A's part changed (each a field's index and a seed); B must be saved as
// a fresh component saves it.
#include <cstdio>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_folder.h"
#include "imaging/formats/tests/picture_start_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 2) return 0;
    SetImgDefaultDpiOverride(96);
    static picturestart::TPictures pictures(FuzzScratchFolder(), 3);
    static const auto types = picturestart::WrittenTypes();
    static const auto paths = picturestart::Paths();
    std::vector<std::pair<size_t, unsigned>> changes;
    for (size_t i = 2; i + 1 < Size && changes.size() < 128; i += 2) changes.emplace_back(Data[i], Data[i + 1]);
    const std::string differs =
        picturestart::Compare(pictures, types[Data[0] % types.size()].second, changes, paths[Data[1] % paths.size()]);
    if (!differs.empty()) std::fprintf(stderr, "%s\n", differs.c_str());
    FUZZ_CHECK(differs.empty());
    return 0;
}
