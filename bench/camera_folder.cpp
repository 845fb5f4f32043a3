// The folder of photographs bench/caption_latency.sh browses in the real program and in Geeqie:
// 2,000 names linked in turn to 13 different JPEGs (a prime number of them, so that no move through
// a grid of fewer columns lands on the same pixels) of the sizes cameras and phones take, from 8 to
// 16 megapixels, landscape and portrait, the portrait ones stored as a phone stores them: landscape
// pixels and an Exif orientation that turns them upright. Made once: what exists already is kept.
//   camera_folder FOLDER   (the photographs in FOLDER/photos, the different ones in FOLDER/sources)

#include <cstdio>
#include <string>
#include <vector>

#include "bench/camera_photos.h"
#include "framework/file_utils.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: camera_folder FOLDER\n");
        return 2;
    }
    const std::string work = IncludeTrailingPathDelimiter(argv[1]);
    const std::vector<bench::TCameraSize> sizes{{5312, 2988}, {4000, 3000}, {5312, 2988, 6}, {4608, 3456}, {3264, 2448}};
    bench::MakeCameraFolder(work + "photos/", work + "sources/", 2000, 13, sizes);
    return 0;
}
