// Thumbnail sheets of 200 photographs (10 to 12 megapixels), 6 x 4 a sheet, saved as 1024 x 768
// JPEGs with the files' names, against ImageMagick's montage -define jpeg:size=200x200 -tile 6x4
// with the names as labels. Target: ratio at most 1.5.
// "thumb_sheets FIXTURE_FOLDER WORK_FOLDER" (bench/thumb_sheets.sh makes the fixtures).

#include <cstdio>
#include <filesystem>

#include "bench/export_fixture.h"
#include "bench/peer_timing.h"
#include "dialogs/thumb_sheet.h"
#include "framework/edit_controls.h"
#include "framework/graphics.h"
#include "framework/std_controls.h"

namespace {

constexpr double Target = 1.5;

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> sources;
    std::string work;
    if (!bench::PrepareExportBench(argc, argv, "thumb_sheets", sources, work)) return 2;
    bench::TDefaultAnswers answers;

    auto* dialog = new TdlgThumbSheet(nullptr);
    dialog->rdbSaveSheets->SetChecked(true);
    dialog->edtsavename->SetText(work + "ours/Thumbs.jpg");
    const auto t0 = bench::Clock::now();
    TBitmap sheet;
    const bool done = dialog->CreateThumbnails(&sheet, false);
    const double ours = bench::Ms(t0, bench::Clock::now());
    const bool made = done && FileExists(work + "ours/Thumbs_9.jpg");
    dialog->Free();

    std::string list;  // the photographs quoted for the shell
    for (const std::string& s : sources) list += " '" + s + "'";
    const double peer = bench::RunOnce("cd '" + work + "peer' && montage -define jpeg:size=200x200 -label '%f'" + list +
                                       " -tile 6x4 -geometry 160x160+5+5 sheet.jpg");
    bench::Report("thumb sheets", made ? ours : -1, "montage", peer);
    std::printf("thumb sheets: %s\n", made && peer > 0 && ours <= Target * peer ? "met" : "NOT met");
    std::filesystem::remove_all(work);
    return 0;
}
