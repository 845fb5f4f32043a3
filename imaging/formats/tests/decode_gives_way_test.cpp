// Every reader gives way to a stop within a bounded amount of work, in every phase of its decode.
// A viewer decodes on a thread of its own and stops it from the progress event: whatever the
// reader is doing (a header, the scans of a progressive JPEG, the passes of an interlaced PNG, a
// TIFF's strips, a GIF's frame), the event must come again, and the reader must then end, before
// much more of the file is read or many more rows are made. The test walks the format registry,
// writes a large file of each kind and variant with the project's writers (a TIFF also in every
// compression libtiff's tiffcp writes that the reader reads, in one strip, from a colour picture and
// from a black and white one for the fax codings), asks for the stop once a
// quarter of the file has been read, and counts what the reader does after it: the bytes a read
// gives past that quarter are read after the stop (a reader that takes a long strip in one read,
// or inflates it whole, does not give way).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/stream.h"
#include "framework/sysutils.h"
#include "framework/testing/tool_run.h"
#include "imaging/formats/format_registry.h"
#include "imaging/formats/imago_io.h"
#include "imaging/formats/tests/gif_test_support.h"
#include "imaging/formats/tests/oracle.h"
#include "imaging/formats/tests/png_test_support.h"
#include "imaging/tests/image_fixture.h"

namespace {

// A stream that asks for the stop (as the viewer's key does, from another thread) once StopAt
// bytes are read, and counts what is read after (a read that goes past StopAt reads the rest of
// its bytes after the stop).
class TStoppingStream : public TMemoryStream {
    LUMORA_CLASS(TStoppingStream, TMemoryStream)
public:
    Int64 StopAt = 0;
    Int64 Total = 0;
    Int64 AtStop = -1;
    bool StopAsked() const { return AtStop >= 0; }
    Int64 Read(void* Buffer, Int64 Count) override {
        const Int64 got = TMemoryStream::Read(Buffer, Count);
        Total += got;
        if (!StopAsked() && Total >= StopAt) AtStop = StopAt;
        return got;
    }
};

// At most this many bytes are read after the stop is asked for (a reader's buffers), and at most
// this many progress reports (rows) come after the reader has been told to stop.
constexpr Int64 kBytesAfterStop = 256 * 1024;
constexpr int kReportsAfterAbort = 16;

struct TGiveWayVariant {
    std::string Name;
    std::function<void(TIOParamsVals&)> Set;
    // Changes the file written, where the writer does not write the phase (may be empty).
    std::function<void(std::vector<Byte>&)> Alter = {};
    // Made by another program: walked only where it wrote the file and the reader does not refuse
    // what it wrote (a page in a compression the reader does not read has nothing to stop).
    bool WhereRead = false;
    // Written from a larger black and white picture (for the fax codings).
    bool Bilevel = false;
};

// Whether the reader refuses the file's page for its compression ("TIFF pages with ... are not
// read.").
bool RefusesCompression(const std::vector<Byte>& File) {
    TImagoIO* reader = new TImagoIO(nullptr);
    TBitmap target;
    reader->SetAttachedBitmap(&target);
    TMemoryStream copy;
    copy.WriteBuffer(File.data(), Int64(File.size()));
    copy.SetPosition(0);
    reader->LoadFromStream(&copy);
    const std::string failure = reader->GetLoadFailure();
    reader->Free();
    return failure.starts_with("TIFF pages with ") && failure.ends_with(" are not read.");
}

// A PNG file with a chunk of 3 MB no reader knows after its header, which readers pass whole.
void PutLargeChunk(std::vector<Byte>& File) {
    const std::vector<Byte> chunk = MakeChunk("prVt", std::vector<Byte>(size_t(3) << 20, 0x5A));
    File.insert(File.begin() + 33, chunk.begin(), chunk.end());
}

// The compressions libtiff's tiffcp writes, as its usage lists them ("-c NAME[:opts] ...").
std::vector<std::string> TiffcpCompressions() {
    std::vector<std::string> names;
    std::istringstream usage(testtools::RunTool("tiffcp 2>&1").Output);
    for (std::string line; std::getline(usage, line);) {
        const size_t at = line.find(" -c ");
        if (at != 0) continue;
        std::string name = line.substr(4, line.find_first_of("[ ", 4) - 4);
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

// The file rewritten by tiffcp in Compression, all its rows one strip (empty when tiffcp does not
// write the picture so).
std::vector<Byte> RewrittenByTiffcp(const std::vector<Byte>& File, const std::string& Compression) {
    const std::string stem = GetTempPath() + "lumora-gives-way-" + std::to_string(getpid());
    const std::string in = stem + ".tif", out = stem + "-" + Compression + ".tif";
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(File.data()), std::streamsize(File.size()));
    const bool written =
        testtools::RunTool("tiffcp -c " + Compression + " -r 1000000 '" + in + "' '" + out + "' 2>&1").Status == 0;
    std::ifstream read(out, std::ios::binary);
    std::vector<Byte> bytes;
    if (written) bytes.assign(std::istreambuf_iterator<char>(read), std::istreambuf_iterator<char>());
    std::remove(in.c_str());
    std::remove(out.c_str());
    return bytes;
}

// The variants each built-in raster format is written in: every phase a reader has (scans,
// passes, large chunks, strips, compressions, run-length data) is taken by one of them. A format the registry
// gains gets its variants here; one without any fails the test.
std::vector<TGiveWayVariant> VariantsOf(Integer Code) {
    switch (Code) {
        case ioJPEG:
            return {{"baseline", [](TIOParamsVals& p) { p.JPEGQuality = 95, p.JPEGProgressive = false; }},
                    {"progressive", [](TIOParamsVals& p) { p.JPEGQuality = 95, p.JPEGProgressive = true; }}};
        case ioPNG:
            return {{"plain", [](TIOParamsVals& p) { p.PNGInterlaced = false; }},
                    {"interlaced", [](TIOParamsVals& p) { p.PNGInterlaced = true; }},
                    {"with a large chunk", [](TIOParamsVals& p) { p.PNGInterlaced = false; }, PutLargeChunk}};
        case ioTIFF: {
            std::vector<TGiveWayVariant> variants = {
                {"uncompressed", [](TIOParamsVals& p) { p.TIFFCompression = ioTIFF_UNCOMPRESSED; }},
                {"LZW", [](TIOParamsVals& p) { p.TIFFCompression = ioTIFF_LZW; }},
                {"PackBits", [](TIOParamsVals& p) { p.TIFFCompression = ioTIFF_PACKBITS; }},
                {"JPEG", [](TIOParamsVals& p) { p.TIFFCompression = ioTIFF_JPEG; }}};
            // Every compression libtiff writes the picture in, in one strip (the reader's page
            // refused in those it does not read: a variant that then has nothing to stop is left
            // out by the walk).
            // Some (the fax codings) take only black and white pictures.
            if (oracle::HaveTool("tiffcp"))
                for (const std::string& c : TiffcpCompressions()) {
                    const auto rewrite = [c](std::vector<Byte>& File) { File = RewrittenByTiffcp(File, c); };
                    variants.push_back({"tiffcp -c " + c,
                                        [](TIOParamsVals& p) { p.TIFFCompression = ioTIFF_UNCOMPRESSED; }, rewrite,
                                        true});
                    variants.push_back({"tiffcp -c " + c + ", black and white",
                                        [](TIOParamsVals& p) {
                                            p.TIFFCompression = ioTIFF_UNCOMPRESSED;
                                            p.BitsPerSample = 1, p.SamplesPerPixel = 1;
                                        },
                                        rewrite, true, true});
                }
            else
                ADD_FAILURE() << "libtiff's tiffcp is not installed";
            return variants;
        }
        case ioGIF:
            return {{"plain", [](TIOParamsVals& p) { p.BitsPerSample = 8, p.SamplesPerPixel = 1; }},
                    {"interlaced",
                     [](TIOParamsVals& p) { p.BitsPerSample = 8, p.SamplesPerPixel = 1, p.GIFInterlaced = true; }}};
        case ioBMP:
            return {{"24-bit", [](TIOParamsVals& p) { p.BitsPerSample = 8, p.SamplesPerPixel = 3; }},
                    {"run-length",
                     [](TIOParamsVals& p) { p.BitsPerSample = 8, p.SamplesPerPixel = 1, p.BMPCompression = 1; }}};
        case ioPCX: return {{"run-length", [](TIOParamsVals& p) { p.PCXCompression = 1; }}};
        case ioTGA:
            return {{"run-length", [](TIOParamsVals& p) { p.TGACompressed = true; }},
                    {"raw", [](TIOParamsVals& p) { p.TGACompressed = false; }}};
        default: return {};
    }
}

// Formats with no long decode to stop: an icon's or cursor's entry is at most 256 by 256 pixels,
// and metafiles are drawn, not decoded.
const std::set<Integer> kShortReads = {ioICO, ioCUR, ioWMF, ioEMF};

// A picture whose files are large in every format (a few megabytes): noise.
Bmp LargePicture() {
    unsigned state = 12345;
    return Make24(1200, 900, [&state](Integer, Integer) {
        state = state * 1664525u + 1013904223u;
        return ImgRGB(Byte(state >> 24), Byte(state >> 16), Byte(state >> 8));
    });
}

// A black and white picture whose files are large in every coding (more than a megabyte even in
// bits): noise.
Bmp LargeBilevelPicture() {
    unsigned state = 54321;
    return Make24(3200, 2800, [&state](Integer, Integer) {
        state = state * 1664525u + 1013904223u;
        return (state >> 31) ? ImgRGB(255, 255, 255) : ImgRGB(0, 0, 0);
    });
}

TEST(DecodeGivesWay, EveryReaderStopsSoonAfterTheStopIsAsked) {
    ASSERT_FALSE(ImgFileFormats().empty());
    const giftest::TInstalledCoders coders;
    const Bmp picture = LargePicture();
    const Bmp bilevel = LargeBilevelPicture();
    for (const auto& format : ImgFileFormats()) {
        if (kShortReads.count(format->FileType)) continue;
        const std::vector<TGiveWayVariant> variants = VariantsOf(format->FileType);
        if (variants.empty()) {
            ADD_FAILURE() << format->Name << " has no large file to stop the reading of";
            continue;
        }
        for (const TGiveWayVariant& variant : variants) {
            SCOPED_TRACE(format->Name + " " + variant.Name);
            TImagoIO* writer = new TImagoIO(nullptr);
            TBitmap source;
            source.Assign(variant.Bilevel ? bilevel.get() : picture.get());
            writer->SetAttachedBitmap(&source);
            variant.Set(*writer->GetParams());
            TStoppingStream file;
            writer->SaveToStreamOfType(&file, format->FileType);
            const bool written = !writer->GetAborting();
            writer->Free();
            if (variant.Alter) {
                std::vector<Byte> bytes(size_t(file.GetSize()));
                std::memcpy(bytes.data(), file.GetMemory(), bytes.size());
                variant.Alter(bytes);
                file.SetSize(0);
                file.WriteBuffer(bytes.data(), Int64(bytes.size()));
                if (variant.WhereRead && (bytes.empty() || RefusesCompression(bytes))) continue;
            }
            if (!written || file.GetSize() <= 4 * kBytesAfterStop) {
                ADD_FAILURE() << "not written, or too small to show a reader that does not stop: " << file.GetSize();
                continue;
            }

            TImagoIO* reader = new TImagoIO(nullptr);
            TBitmap target;
            reader->SetAttachedBitmap(&target);
            file.SetPosition(0);
            file.StopAt = file.GetSize() / 4;
            int reportsAfterAbort = 0;
            Int64 readAtAbort = -1;
            reader->OnProgress = [&](TObject*, Integer) {
                if (reader->GetAborting()) {
                    ++reportsAfterAbort;
                } else if (file.StopAsked()) {
                    readAtAbort = file.Total;
                    reader->SetAborting(true);
                }
            };
            reader->LoadFromStream(&file);
            const bool aborted = reader->GetAborting();
            reader->Free();
            EXPECT_TRUE(file.StopAsked());
            EXPECT_TRUE(aborted);
            EXPECT_GE(readAtAbort, 0) << "no progress report came after the stop was asked for";
            EXPECT_LE(file.Total - file.AtStop, kBytesAfterStop)
                << "read on after the stop: " << file.Total - file.AtStop << " of " << file.GetSize() << " bytes";
            EXPECT_LE(reportsAfterAbort, kReportsAfterAbort);
        }
    }
}

}  // namespace
