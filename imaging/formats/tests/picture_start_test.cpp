// A picture an I/O component is given starts with nothing of the picture before, on every path
// (picture_start_check.h): after any picture A, with any field of its part changed, picture B is
// saved as a fresh component saves it. Checked field by field, and with every field changed at
// once after an A of each written type.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "imaging/formats/tests/picture_start_check.h"

namespace {

using namespace picturestart;

std::string Folder() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp ? tmp : "/tmp") + "/picture-start-" + std::to_string(getpid()) + "-";
}

TEST(PictureStart, NoFieldOfAPictureReachesTheNext) {
    TPictures pictures(Folder(), 1);
    const auto types = WrittenTypes();
    const auto paths = Paths();
    ASSERT_FALSE(Fields().empty());
    for (size_t i = 0; i < Fields().size(); ++i) {
        const std::string a = types[i % types.size()].second;
        for (const TPath& path : paths)
            EXPECT_EQ(Compare(pictures, a, {{i, unsigned(i)}}, path), "") << "field " << Fields()[i].Name;
    }
}

TEST(PictureStart, NothingOfAPictureOfAnyTypeReachesTheNext) {
    TPictures pictures(Folder(), 4);
    std::vector<std::pair<size_t, unsigned>> all;
    for (size_t i = 0; i < Fields().size(); ++i) all.emplace_back(i, 2u);
    for (const auto& t : WrittenTypes())
        for (const TPath& path : Paths()) {
            EXPECT_EQ(Compare(pictures, t.second, {}, path), "");
            EXPECT_EQ(Compare(pictures, t.second, all, path), "");
        }
}

}  // namespace

namespace {

// A page or frame the file does not hold is a failure that says so, not a load of nothing that
// leaves the picture before under the new file's name.
TEST(PictureStart, APageOrFrameTheFileLacksIsAFailureWithItsReason) {
    TPictures pictures(Folder(), 2);
    const struct {
        const char* Ext;
        std::function<void(TImagoIO&, const std::string&)> Load;
        const char* Failure;
    } cases[] = {
        {".tif",
         [](TImagoIO& IO, const std::string& F) {
             IO.GetParams()->TIFFImageIndex = 3;
             IO.LoadFromFile(F);
         },
         "The file holds 1 page; page 4 was asked for."},
        {".gif",
         [](TImagoIO& IO, const std::string& F) {
             IO.GetParams()->GIFImageIndex = 1;
             IO.LoadFromFile(F);
         },
         "The file holds 1 frame; frame 2 was asked for."},
        {".gif",
         [](TImagoIO& IO, const std::string& F) {
             TGIFAnimation animation(F);
             IO.LoadFromGIFAnimation(animation, 5);
         },
         "The file holds 1 frame; frame 6 was asked for."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Failure);
        TComponentOnBitmap io;
        io.IO->LoadFromFile(pictures.A(".png"));
        ASSERT_FALSE(io.IO->GetAborting());
        c.Load(*io.IO, pictures.B(c.Ext));
        EXPECT_TRUE(io.IO->GetAborting());
        EXPECT_EQ(io.IO->GetLoadFailure(), c.Failure);
    }
}

}  // namespace
