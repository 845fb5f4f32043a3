#pragma once
// What the export benchmarks (gallery, thumb_sheets) share: the export tools' window services
// over a list of photographs (every file an image, no selection, folders mode), every question
// answered by its default button, and the peer's file list.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/default_answers.h"
#include "catalogue/lm_types.h"
#include "dialogs/export_window.h"
#include "dialogs/file_ops_window.h"
#include "framework/dialog_service.h"
#include "framework/file_utils.h"

namespace bench {

// The first Count JPEGs of Folder (thumbnails left out), sorted; empty when there are fewer.
inline std::vector<std::string> Photographs(const std::string& Folder, size_t Count) {
    std::vector<std::string> files;
    for (auto& e : std::filesystem::directory_iterator(Folder))
        if (e.path().extension() == ".jpg" && e.path().filename().string().find("_THB") == std::string::npos)
            files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    if (files.size() < Count) return {};
    files.resize(Count);
    return files;
}

// The tools' services over Files.
inline void InstallExportServices(const std::vector<std::string>& Files) {  // Files outlives them
    TExportWindow& w = ExportWindow();
    w.AnySelected = [] { return false; };
    w.PrepareList = [&Files](bool) { return Integer(Files.size()); };
    w.ListRecord = [&Files](Integer Index, TFileRecord& Rec) {
        const std::string& name = Files[size_t(Index)];
        Rec = TFileRecord{};
        Rec.FullName = name;
        Rec.Name = ExtractFileName(name);
        Rec.Path = ExtractFilePath(name);
        Rec.FileType = lmImage;
        Rec.StorageMethod = -5;
        return true;
    };
    w.ModeSelectionDescription = [](bool) { return std::string("All files in the benchmark"); };
    w.BrowseMode = [] { return Integer(3); };
    FileOpsWindow().IsImageFile = [](const std::string&) { return true; };
}

// The photographs (argument 1) and the work folder (argument 2, made afresh with "ours/" and
// "peer/" in it, a whole path with a trailing "/"), with the services installed; false, after
// telling why, when the arguments or the photographs are missing.
inline bool PrepareExportBench(int argc, char** argv, const char* Name, std::vector<std::string>& Sources,
                               std::string& Work) {
    constexpr size_t Files = 200;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FIXTURE_FOLDER WORK_FOLDER\n", Name);
        return false;
    }
    Sources = Photographs(argv[1], Files);
    if (Sources.empty()) {
        std::fprintf(stderr, "%s: %zu photographs are needed in %s\n", Name, Files, argv[1]);
        return false;
    }
    Work = IncludeTrailingPathDelimiter(std::filesystem::absolute(argv[2]).string());
    std::filesystem::remove_all(Work);
    std::filesystem::create_directories(Work + "ours");
    std::filesystem::create_directories(Work + "peer");
    InstallExportServices(Sources);
    return true;
}

}  // namespace bench
