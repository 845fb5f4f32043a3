// The HTML index wizard making a web index of 200 photographs (10 to 12 megapixels): the pages,
// a copy of every file and its 100 x 100 thumbnail, against cp of the files plus one
// vipsthumbnail -s 100x100 run over them with one thread (VIPS_CONCURRENCY=1). Target: ratio at
// most 1.5.
// "gallery FIXTURE_FOLDER WORK_FOLDER" (bench/gallery.sh makes the fixtures).

#include <cstdio>
#include <filesystem>

#include "bench/export_fixture.h"
#include "bench/peer_timing.h"
#include "dialogs/html_wizard.h"
#include "framework/edit_controls.h"
#include "framework/std_controls.h"

namespace {

constexpr double Target = 1.5;

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> sources;
    std::string work;
    if (!bench::PrepareExportBench(argc, argv, "gallery", sources, work)) return 2;
    bench::TDefaultAnswers answers;

    auto* wizard = new TdlgHTMLWizard(nullptr);
    wizard->rdbInternet->SetChecked(true);
    wizard->edtSaveHTMLDirectory->SetText(work + "ours");
    const auto t0 = bench::Clock::now();
    wizard->btnCreateHTMLClick(wizard->btnCreateHTML);
    const double ours = bench::Ms(t0, bench::Clock::now());
    const bool made = wizard->GetRunCompleted() && FileExists(work + "ours/Thumb_Index/Index_8.html");
    wizard->Free();

    std::string list;  // the photographs quoted for the shell
    for (const std::string& s : sources) list += " '" + s + "'";
    const double peer = bench::RunOnce("cp" + list + " '" + work + "peer/' && cd '" + work +
                                       "peer' && VIPS_CONCURRENCY=1 vipsthumbnail -s 100x100 -o '%s_THB.jpg'" + list);
    bench::Report("gallery", made ? ours : -1, "cp + vipsthumbnail", peer);
    std::printf("gallery: %s\n", made && peer > 0 && ours <= Target * peer ? "met" : "NOT met");
    std::filesystem::remove_all(work);
    return 0;
}
