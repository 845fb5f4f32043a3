// The worst seed of every reader: for each seed folder under fuzz/corpus, every file is read the
// way the program reads it (pictures through the image I/O component by their content, metafiles
// drawn at the size the component draws them, AVI clips frame by frame, the fax, LZW and bitmap
// readers, the tree list's node stream and the hand-over message as their fuzz targets read them,
// picture cell values, rich text documents, dropped file lists, the list files, INI files, the
// settings store and the thumbnail index, these from a folder of their own made for the read;
// the editors' texts are no file and are left out), in a child process of its own so its memory
// starts clean. Two lines a folder, for its slowest file (best of three
// reads) and for the largest rise of resident memory while one read ran:
//   "slowest NAME seed: ours X ms, bound 100 ms, ratio R (at most 1.0) met, FILE"
//   "peak memory NAME seed: ours X MB, bound 64 MB, ratio R (at most 1.0) met, FILE"
// Usage: decode_worst [CORPUS_FOLDER] (the source tree's fuzz/corpus by default); the exit status
// is 1 when a bound is not met.

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "bench/peer_timing.h"
#include "catalogue/list_files.h"
#include "catalogue/thumb_cache.h"
#include "components/one_instance.h"
#include "framework/backend.h"
#include "framework/byte_order.h"
#include "framework/drop_files.h"
#include "framework/exceptions.h"
#include "framework/graphics.h"
#include "framework/ini_file.h"
#include "framework/registry.h"
#include "framework/rich_text.h"
#include "framework/stream.h"
#include "framework/string_list.h"
#include "imaging/formats/avi_file.h"
#include "imaging/formats/ccitt_codec.h"
#include "imaging/formats/imago_io.h"
#include "imaging/formats/lzw_coders.h"
#include "treelist/picture_value.h"
#include "treelist/plain_tree_list.h"

namespace {

using namespace bench;
using TBytes = std::vector<Byte>;

constexpr double kBoundMs = 100;
constexpr double kBoundMB = 64;

TBytes ReadFile(const std::filesystem::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    return TBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void FillStream(TMemoryStream& S, const TBytes& Data) {
    if (!Data.empty()) S.WriteBuffer(Data.data(), Int64(Data.size()));
    S.SetPosition(0);
}

// A picture by its content, as the viewer loads one.
void ReadPicture(const TBytes& Data, const std::string&) {
    TMemoryStream s;
    FillStream(s, Data);
    TBitmap bitmap;
    TImagoIO* io = new TImagoIO(nullptr);
    io->SetAttachedBitmap(&bitmap);
    io->LoadFromStream(&s);
    io->Free();
}

// A metafile drawn at its own size (at most 2800 pixels a side), as the viewer draws one.
void ReadMetafile(const TBytes&, const std::string& Path) {
    TBitmap bitmap;
    TImagoIO* io = new TImagoIO(nullptr);
    io->SetAttachedBitmap(&bitmap);
    try {
        io->LoadFromFileMetafile(Path, -1, -1);
    } catch (const EInvalidGraphic&) {}
    io->Free();
}

// Every frame of a clip, as the multi-frame component loads one.
void ReadAvi(const TBytes& Data, const std::string&) {
    TMemoryStream s;
    FillStream(s, Data);
    TAviReader reader;
    if (!reader.Open(&s)) return;
    TAviFrameReader frames(reader);
    TBitmap bitmap;
    for (Integer i = 0; i < reader.GetFrameCount(); ++i) frames.GetFrame(i, &bitmap);
}

// As fuzz/ccitt.cpp reads its input: width, rows and fill order first, then a strip decoded with
// each coding.
void ReadFax(const TBytes& Data, const std::string&) {
    if (Data.size() < 4) return;
    const Integer width = 1 + Integer((Data[0] | (Data[1] << 8)) % 3000);
    const Integer rows = 1 + Data[2] % 32;
    const Integer fill = 1 + (Data[3] & 1);
    const Byte* body = Data.data() + 4;
    const Int64 size = Int64(Data.size() - 4);
    TBytes row(size_t((width + 7) / 8)), reference(row.size());
    for (int coding = 0; coding < 4; ++coding) {
        std::fill(reference.begin(), reference.end(), 0xFF);
        Int64 bit = 0;
        for (Integer y = 0; y < rows; ++y) {
            if (coding == 0) {
                const Int64 at = std::min(bit / 8, size);
                bit = (at + CCITTDecodeMH(row.data(), body + at, size - at, width, fill)) * 8;
            } else if (coding == 1) {
                bit = CCITTDecode1D(row.data(), body, size, width, fill, bit);
            } else {
                bit = CCITTDecode2D(row.data(), body, size, width, fill, bit, reference.data());
            }
        }
    }
}

// As fuzz/lzw.cpp reads its input: the shape first, then GIF data and a TIFF strip read in rows.
void ReadLzw(const TBytes& Data, const std::string&) {
    if (Data.size() < 4) return;
    const Integer width = 1 + Data[0] % 64, height = 1 + Data[1] % 64, row = 1 + Data[3] % 97;
    TBytes body(Data.begin() + 4, Data.end());
    TMemoryStream s;
    FillStream(s, body);
    TBytes pixels(size_t(width * height));
    GifLZWDecode(&s, height, width, (Data[2] & 1) != 0, pixels.data());
    if (body.empty()) body.push_back(0);
    void* state = nullptr;
    for (int i = 0; i < 64; ++i)
        if (!TiffLZWDecode(body.data(), row, state, Integer(Data.size() - 4))) break;
    TiffLZWDecode(nullptr, 0, state, 0);
}

// A packed bitmap as the body of a bitmap file, as fuzz/dib.cpp loads it.
void ReadDib(const TBytes& Data, const std::string&) {
    TBytes file(14 + Data.size());
    file[0] = 'B';
    file[1] = 'M';
    StoreLE32(file.data() + 2, uint32_t(file.size()));
    std::copy(Data.begin(), Data.end(), file.begin() + 14);
    TBitmap bitmap;
    try {
        bitmap.LoadFromBytes(file.data(), file.size());
    } catch (const EInvalidGraphic&) {}
}

// The tree list's node stream.
void ReadNodes(const TBytes& Data, const std::string&) {
    auto* list = new TgxTreeList(nullptr);
    TMemoryStream s;
    FillStream(s, Data);
    try {
        list->ReadData(&s);
    } catch (const EReadError&) {}
    list->Free();
}

// A picture cell's value, as a grid or tree list reads it: by its content, and as a bitmap, an
// icon and a metafile.
void ReadPictureValue(const TBytes& Data, const std::string&) {
    const Variant value(std::string(Data.begin(), Data.end()));
    for (TGraphicClass cls :
         {TGraphicClass(nullptr), TBitmap::StaticClass(), TIcon::StaticClass(), TMetafile::StaticClass()}) {
        TPicture picture;
        try {
            LoadPictureFromVariant(&picture, cls, value);
        } catch (const Exception&) {}
    }
}

// A rich text document.
void ReadRichText(const TBytes& Data, const std::string&) {
    ReadRtf(std::string_view(reinterpret_cast<const char*>(Data.data()), Data.size()));
}

// A file list dropped or pasted from another program, in each of its forms.
void ReadFileList(const TBytes& Data, const std::string&) {
    std::vector<std::string> paths;
    ReadDropFiles(Data.data(), Data.size(), paths);
    const std::string text(Data.begin(), Data.end());
    ReadUriList(text, paths);
    bool cut = false;
    ReadGnomeCopiedFiles(text, paths, cut);
}

// The message a later copy of the program hands to the running one.
void ReadHandOver(const TBytes& Data, const std::string&) {
    std::vector<std::string> params;
    DecodeHandOver(std::string(Data.begin(), Data.end()), params);
}

// A folder of its own for a read that takes files, removed with them after the read.
struct TScratchFolder {
    std::string Path = (std::filesystem::temp_directory_path() / "lumora-decode-worst-XXXXXX").string();
    TScratchFolder() { Path = mkdtemp(Path.data()) ? Path + "/" : std::string(); }
    ~TScratchFolder() {
        std::error_code ignored;
        if (!Path.empty()) std::filesystem::remove_all(Path, ignored);
    }
    void Write(const std::string& Name, const TBytes& Data) const {
        std::ofstream(Path + Name, std::ios::binary)
            .write(reinterpret_cast<const char*>(Data.data()), std::streamsize(Data.size()));
    }
};

// A bookmark list or another of the program's list files.
void ReadListFile(const TBytes& Data, const std::string&) {
    ParseListText(std::string_view(reinterpret_cast<const char*>(Data.data()), Data.size()));
}

// The thumbnail cache's index, loaded as the cache folder is taken.
void ReadThumbIndex(const TBytes& Data, const std::string&) {
    const TScratchFolder folder;
    folder.Write(TThumbDiskCache::IndexName, Data);
    TThumbDiskCache cache;
    cache.SetMaxCount(TThumbDiskCache::NoLimit);
    cache.SetDirectory(folder.Path);
}

// An INI file, every value of every section read.
void ReadIni(const TBytes& Data, const std::string&) {
    const TScratchFolder folder;
    folder.Write("f.ini", Data);
    TIniFile ini(folder.Path + "f.ini");
    TStringList sections, names;
    ini.ReadSections(&sections);
    for (int i = 0; i < sections.GetCount(); ++i) {
        ini.ReadSection(sections.Get(i), &names);
        for (int j = 0; j < names.GetCount(); ++j) ini.ReadString(sections.Get(i), names.Get(j), "");
    }
}

// The settings store's file, every key reachable by its path opened and its values read.
void ReadSettingsStore(const TBytes& Data, const std::string&) {
    const TScratchFolder folder;
    setenv("LUMORA_REGISTRY_DIR", folder.Path.c_str(), 1);
    RegistryUnload();
    folder.Write(RegistryFileName(HKEY_CURRENT_USER).substr(folder.Path.size()), Data);
    {
        TRegistry reg;
        std::vector<std::pair<std::string, int>> pending{{"", 0}};
        TStringList names;
        while (!pending.empty()) {
            const auto [path, depth] = pending.back();
            pending.pop_back();
            if (!reg.OpenKeyReadOnly("\\" + path)) continue;
            reg.GetValueNames(&names);
            for (int i = 0; i < names.GetCount(); ++i) {
                TRegDataInfo info{};
                reg.GetDataInfo(names.Get(i), info);
            }
            reg.GetKeyNames(&names);
            if (depth == 32) continue;
            for (int i = 0; i < names.GetCount(); ++i)
                if (names.Get(i).find('\\') == std::string::npos)
                    pending.emplace_back(path.empty() ? names.Get(i) : path + "\\" + names.Get(i), depth + 1);
        }
    }
    RegistryUnload();
}

struct TReader {
    const char* Folder;
    std::function<void(const TBytes&, const std::string&)> Read;
};

const TReader kReaders[] = {
    {"avi", ReadAvi},      {"bmp", ReadPicture},  {"ccitt", ReadFax},           {"dib", ReadDib},
    {"emf", ReadMetafile}, {"gif", ReadPicture},  {"ico", ReadPicture},         {"jpeg", ReadPicture},
    {"lzw", ReadLzw},      {"pcx", ReadPicture},  {"png", ReadPicture},         {"tga", ReadPicture},
    {"tiff", ReadPicture}, {"wmf", ReadMetafile}, {"treelist_data", ReadNodes}, {"hand_over", ReadHandOver},
    {"picture_blob", ReadPictureValue}, {"rtf", ReadRichText}, {"dropfiles", ReadFileList},
    {"list_files", ReadListFile}, {"thumb_index", ReadThumbIndex}, {"ini_file", ReadIni},
    {"settings_store", ReadSettingsStore},
};

// Seed folders of targets that read no file or message: the editors' texts.
const char* const kNoReader[] = {"date_text"};

struct TCost {
    double Ms = 0;
    double MB = 0;
};

// Reads the file in a child process: the rise of resident memory over one read, then the best of
// three reads. False when the child failed.
bool Measure(const TReader& Reader, const std::filesystem::path& File, TCost& Cost) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        close(pipeFds[0]);
        EnsureBackend();
        InstallLZWCoders();
        const TBytes data = ReadFile(File);
        ResetPeak();
        const double before = CurrentMiB();
        Reader.Read(data, File.string());
        TCost c;
        c.MB = std::max(0.0, PeakMiB() - before);
        c.Ms = Best(3, [&] { Reader.Read(data, File.string()); });
        const bool written = write(pipeFds[1], &c, sizeof c) == ssize_t(sizeof c);
        _exit(written ? 0 : 1);
    }
    close(pipeFds[1]);
    const bool got = read(pipeFds[0], &Cost, sizeof Cost) == ssize_t(sizeof Cost);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Line(const char* What, const char* Folder, double Ours, const char* Unit, double Bound, const std::string& File) {
    const double ratio = Ours / Bound;
    std::printf("%s %s seed: ours %.2f %s, bound %.0f %s, ratio %.3f (at most 1.0) %s, %s\n", What, Folder, Ours, Unit,
                Bound, Unit, ratio, ratio <= 1.0 ? "met" : "NOT met", File.c_str());
    return ratio <= 1.0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path corpus = argc > 1 ? argv[1] : LUMORA_FUZZ_CORPUS;
    bool met = true;
    for (const auto& folder : std::filesystem::directory_iterator(corpus)) {
        if (!folder.is_directory()) continue;
        const std::string name = folder.path().filename().string();
        const TReader* reader = nullptr;
        for (const TReader& r : kReaders)
            if (name == r.Folder) reader = &r;
        if (std::find(std::begin(kNoReader), std::end(kNoReader), name) != std::end(kNoReader)) continue;
        if (!reader) {
            std::printf("%s: no reader for this seed folder NOT met\n", name.c_str());
            met = false;
            continue;
        }
        TCost slowest, largest;
        std::string slowestFile, largestFile;
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path()))
            if (entry.is_regular_file()) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            TCost cost;
            if (!Measure(*reader, file, cost)) {
                std::printf("%s: the read failed NOT met\n", file.string().c_str());
                met = false;
                continue;
            }
            if (cost.Ms >= slowest.Ms) slowest = cost, slowestFile = file.filename().string();
            if (cost.MB >= largest.MB) largest = cost, largestFile = file.filename().string();
        }
        met = Line("slowest", name.c_str(), slowest.Ms, "ms", kBoundMs, slowestFile) && met;
        met = Line("peak memory", name.c_str(), largest.MB, "MB", kBoundMB, largestFile) && met;
    }
    return met ? 0 : 1;
}
