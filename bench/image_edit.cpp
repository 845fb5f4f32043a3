// The image commands on a 12-megapixel photograph: "auto colour enhance" (the histograms and the
// levels stretch of every channel) against ImageMagick's per-channel contrast stretch with the
// same cut-offs on one thread (at most 1.0), and "save jpeg" at quality 75 against cjpeg (at most
// 1.3). ImageMagick's time is its whole command less the same command without the stretch (the
// reading and writing of its files); cjpeg's includes reading its PPM.
//   image_edit [WORK_FOLDER]   (default: image-edit-bench beside the program)

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/image_edit_rules.h"
#include "bench/camera_photos.h"
#include "bench/peer_timing.h"
#include "catalogue/img_functions.h"
#include "framework/file_utils.h"
#include "framework/graphics.h"
#include "framework/stream.h"
#include "imaging/formats/imago_io.h"
#include "imaging/histogram.h"

namespace {

constexpr Integer PhotoW = 4000, PhotoH = 3000;

// A camera photograph of low contrast: every level squeezed into 60..180.
void FillDullPhoto(TBitmap* b) {
    bench::FillCameraPhoto(b, PhotoW, PhotoH, 3);
    for (Integer y = 0; y < PhotoH; ++y) {
        auto* row = static_cast<Byte*>(b->ScanLine(y));
        for (Integer x = 0; x < 3 * PhotoW; ++x) row[x] = Byte(60 + row[x] * 120 / 255);
    }
}

void WritePPM(TBitmap* b, const std::string& File) {
    std::ofstream out(File, std::ios::binary);
    out << "P6\n" << b->GetWidth() << " " << b->GetHeight() << "\n255\n";
    std::string row(size_t(b->GetWidth()) * 3, '\0');
    for (Integer y = 0; y < b->GetHeight(); ++y) {
        const auto* p = static_cast<const Byte*>(b->ScanLine(y));
        for (Integer x = 0; x < b->GetWidth(); ++x) {
            row[size_t(x) * 3] = char(p[x * 3 + 2]);
            row[size_t(x) * 3 + 1] = char(p[x * 3 + 1]);
            row[size_t(x) * 3 + 2] = char(p[x * 3]);
        }
        out.write(row.data(), std::streamsize(row.size()));
    }
}

void Enhance(TBitmap* b) {
    std::unique_ptr<TRGBHistograms> h(GetRGBHistograms(b, TRect(0, 0, b->GetWidth(), b->GetHeight())));
    const TLevelStretch levels = LevelStretchOf(*h);
    if (CanStretchLevels(levels)) StretchLevels(b, levels);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string work = IncludeTrailingPathDelimiter(
        argc > 1 ? argv[1] : (std::filesystem::path(argv[0]).parent_path() / "image-edit-bench").string());
    std::filesystem::create_directories(work);
    TBitmap photo;
    FillDullPhoto(&photo);
    const std::string ppm = work + "photo.ppm";
    WritePPM(&photo, ppm);

    // Auto colour enhance: a fresh copy of the photograph each run.
    TBitmap copy;
    double ours = 1e300;
    for (int r = 0; r < 3; ++r) {
        copy.Assign(&photo);
        ours = std::min(ours, bench::Best(1, [&] { Enhance(&copy); }));
    }
    const std::string convert = "convert -limit thread 1 '" + ppm + "' ";
    const double whole = bench::RunBest(convert + "-separate -contrast-stretch 0.2%x0.4% -combine '" + work +
                                        "stretched.ppm' >/dev/null 2>&1");
    const double files = bench::RunBest(convert + "-separate -combine '" + work + "plain.ppm' >/dev/null 2>&1");
    const double peer = whole > 0 && files > 0 ? std::max(whole - files, 1.0) : -1;
    bench::Report("auto colour enhance", ours, "convert -contrast-stretch", peer);
    std::printf("  (convert: %.1f ms with the stretch, %.1f ms without; limit ratio 1.0)\n", whole, files);

    // Save jpeg at quality 75.
    TImgFunctions img(nullptr);
    const std::string jpeg = work + "ours.jpg";
    const double save = bench::Best(3, [&] {
        if (!img.SaveGraphicAsJPEG(&photo, jpeg, false, false, 75)) std::fprintf(stderr, "save failed\n");
    });
    const double cjpeg = bench::RunBest("cjpeg -quality 75 '" + ppm + "' > '" + work + "peer.jpg'");
    bench::Report("save jpeg", save, "cjpeg -quality 75", cjpeg);
    std::printf("  (sizes: ours %ld bytes, cjpeg %ld bytes; limit ratio 1.3)\n", bench::FileSize(jpeg),
                bench::FileSize(work + "peer.jpg"));
    for (const char* f : {"photo.ppm", "stretched.ppm", "plain.ppm", "ours.jpg", "peer.jpg"})
        std::remove((work + f).c_str());
    return 0;
}
