// Damaged and cut files of every reader that can tell damage, made here from small files our
// writers write: bytes spread over the picture's data flipped one at a time, and the file cut at
// points of its data. Where ImageMagick, libjpeg's djpeg or (for PCX) Pillow,
// warnings counted as errors, finds the data corrupt or short, our reader fails too, never
// silently; where the format bounds its data (GIF sub-blocks, TIFF strips, PNG chunks) a whole
// file's damage is named damage, not an early end; a cut file's reason is its early end, and a
// file cut before its first row is refused, its picture empty.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/graphics.h"
#include "imaging/formats/codec_support.h"
#include "imaging/formats/imago_io.h"
#include "imaging/formats/io_params.h"
#include "imaging/formats/lzw_coders.h"
#include "imaging/formats/tests/gif_test_support.h"
#include "imaging/formats/tests/oracle.h"
#include "imaging/formats/tests/reference_tools.h"
#include "imaging/formats/tests/tiff_test_support.h"
#include "imaging/tests/image_fixture.h"

namespace {

using reftools::Bytes;

// Bands of colour with a diagonal of single pixels across them: runs for the run-length coders,
// strings for LZW, detail for JPEG.
Bmp Source() {
    return Make24(40, 24, [](Integer x, Integer y) {
        if ((x + y) % 9 == 0) return ImgRGB(Byte(x * 6), Byte(255 - y * 10), Byte(x * y));
        static const TImgRGB bands[] = {ImgRGB(200, 30, 30), ImgRGB(30, 160, 60), ImgRGB(40, 40, 220),
                                        ImgRGB(240, 240, 240)};
        return bands[(y / 3 + x / 13) % 4];
    });
}

// Our writer's file of the source, its name's extension choosing the writer.
Bytes Written(const std::string& Name, const std::function<void(TIOParamsVals&)>& Options) {
    Bmp source = Source();
    TImagoIO* io = new TImagoIO(nullptr);
    io->SetAttachedBitmap(source.get());
    TIOParamsVals* p = io->GetParams();
    p->BitsPerSample = 8;
    p->SamplesPerPixel = 3;
    Options(*p);
    const std::string path = reftools::TempPath("source-" + Name);
    io->SaveToFile(path);
    io->Free();
    return reftools::ReadFile(path);
}

// Where the picture's data lies in a file: [From, To).
struct TDataSpan {
    size_t From = 0, To = 0;
};

size_t Find(const Bytes& B, std::string_view What, size_t From = 0) {
    for (size_t i = From; i + What.size() <= B.size(); ++i)
        if (std::equal(What.begin(), What.end(), B.begin() + std::ptrdiff_t(i),
                       [](char A, Byte C) { return Byte(A) == C; }))
            return i;
    return B.size();
}

// The LZW data of the first frame: after its code size byte, up to its block terminator.
TDataSpan GIFData(const Bytes& B) {
    size_t at = 13 + ((B[10] & 0x80) ? size_t(3) << ((B[10] & 7) + 1) : 0);
    while (at < B.size() && B[at] == 0x21) {
        at += 2;
        while (at < B.size() && B[at] != 0) at += size_t(B[at]) + 1;
        ++at;
    }
    at += 10;
    if (B[at - 1] & 0x80) at += size_t(3) << ((B[at - 1] & 7) + 1);
    size_t end = at + 1;
    while (end < B.size() && B[end] != 0) end += size_t(B[end]) + 1;
    return {at + 1, end};
}

TDataSpan TIFFData(const Bytes& B) {
    const tifftest::TFile file = tifftest::Parse(B);
    const tifftest::TDirectory& d = file.Pages.front();
    const size_t from = size_t(d.Get(273));
    size_t to = from;
    for (size_t i = 0; i < d.Values.at(273).size(); ++i) to = size_t(d.Get(273, 0, i) + d.Get(279, 0, i));
    return {from, to};
}

TDataSpan PNGData(const Bytes& B) {
    const size_t at = Find(B, "IDAT");
    const size_t length = (size_t(B[at - 4]) << 24) | (size_t(B[at - 3]) << 16) | (size_t(B[at - 2]) << 8) | B[at - 1];
    return {at + 4, at + 4 + length};
}

// The entropy-coded data after the (first) start of scan, up to the end marker.
TDataSpan JPEGData(const Bytes& B) {
    const size_t sos = Find(B, "\xFF\xDA");
    return {sos + 2 + ((size_t(B[sos + 2]) << 8) | B[sos + 3]), Find(B, "\xFF\xD9", sos)};
}

// The lines after the header, up to the colour table's marker.
TDataSpan PCXData(const Bytes& B) {
    return {128, B.size() - 769};
}

// The packets after the header, up to the extension area the footer names (or the file's end).
TDataSpan TGAData(const Bytes& B) {
    size_t to = B.size();
    if (B.size() > 44 && Find(B, "TRUEVISION-XFILE", B.size() - 18) < B.size()) {
        const size_t extension = LoadLE32(B.data() + B.size() - 26);
        const size_t developer = LoadLE32(B.data() + B.size() - 22);
        to = B.size() - 26;
        if (extension) to = std::min(to, extension);
        if (developer) to = std::min(to, developer);
    }
    return {18 + size_t(B[0]), to};
}

struct TFormat {
    const char* Name;  // the extension
    std::function<void(TIOParamsVals&)> Options;
    std::function<TDataSpan(const Bytes&)> Data;
    // Whether the format bounds its data, so that a reader tells damage from an early end.
    bool Bounded;
    // Whether a file cut before its first row is refused (libjpeg gives such rows grey instead).
    bool RowsCounted;
    // Whether Pillow's verdict counts: for PCX, where it refuses a run past its line that
    // ImageMagick reads on (its Targa reader also refuses packets that go on into the next row,
    // which older writers write and the others read; its libtiff build finds LZW codes past the
    // table in data that ImageMagick's and ours decode whole).
    bool UsePillow = false;
};

const TFormat kFormats[] = {
    {"gif", [](TIOParamsVals&) {}, GIFData, true, true},
    {"tif", [](TIOParamsVals& p) { p.TIFFCompression = ioTIFF_LZW; }, TIFFData, true, true},
    {"png", [](TIOParamsVals&) {}, PNGData, true, true},
    {"jpg", [](TIOParamsVals&) {}, JPEGData, false, false},
    {"pcx", [](TIOParamsVals& p) { p.SamplesPerPixel = 1; }, PCXData, false, true, true},
    {"tga", [](TIOParamsVals& p) { p.TGACompressed = true; }, TGAData, false, true},
};

// Whether ImageMagick's words say the data is corrupt or short: its errors and its corrupt-data
// warnings (of djpeg anything it says counts, of Pillow anything but "ok").
bool MagickCallsItBad(const std::string& Said) {
    return Said.find("@ error/") != std::string::npos || Said.find("orrupt") != std::string::npos;
}

struct TVariant {
    std::string What;
    Bytes Data;
    bool Cut;
    bool BeforeFirstRow;
};

}  // namespace

TEST(DamagedFiles, FlippedAndCutFilesFailWhereTheOraclesSayCorruptAndSayWhy) {
    if (!oracle::HaveTool("convert") || !oracle::HaveTool("djpeg") || oracle::PillowPython().empty())
        GTEST_SKIP() << "needs ImageMagick, djpeg (libjpeg-turbo-progs) and Pillow";
    giftest::TInstalledCoders coders;
    for (const TFormat& f : kFormats) {
        SCOPED_TRACE(f.Name);
        const Bytes whole = Written(std::string("whole.") + f.Name, f.Options);
        ASSERT_GT(whole.size(), 100u);
        const TDataSpan span = f.Data(whole);
        ASSERT_LT(span.From, span.To);
        ASSERT_LE(span.To, whole.size());
        {
            const std::string path = reftools::TempPath(std::string("whole.") + f.Name);
            reftools::WriteFile(path, whole);
            ASSERT_TRUE(oracle::LoadAny(path).Ok) << "the whole file does not read";
        }
        std::vector<TVariant> variants;
        // Bytes spread over the data (ImageMagick takes a while to start on a busy machine).
        const size_t step = std::max<size_t>(1, (span.To - span.From) / 40);
        for (size_t i = span.From; i < span.To; i += step) {
            TVariant v{"byte " + std::to_string(i) + " flipped", whole, false, false};
            v.Data[i] ^= 0xFF;
            variants.push_back(std::move(v));
        }
        for (const size_t keep : {span.From + 1, span.From + (span.To - span.From) / 3,
                                  span.From + (span.To - span.From) * 2 / 3, span.To - 1})
            variants.push_back({"cut after " + std::to_string(keep) + " bytes",
                                Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(keep)), true,
                                keep == span.From + 1});
        std::vector<std::string> paths;
        for (size_t i = 0; i < variants.size(); ++i) {
            paths.push_back(reftools::TempPath("variant" + std::to_string(i) + "." + f.Name));
            reftools::WriteFile(paths.back(), variants[i].Data);
        }
        const std::vector<std::string> magick = oracle::FirstComplaints("convert", paths);
        const std::vector<std::string> pillow =
            f.UsePillow ? oracle::PillowStrict(paths) : std::vector<std::string>(paths.size(), "ok");
        const std::vector<std::string> djpeg = std::string(f.Name) == "jpg"
                                                   ? oracle::FirstComplaints("djpeg -outfile /dev/null", paths)
                                                   : std::vector<std::string>(paths.size());
        for (size_t i = 0; i < variants.size(); ++i) {
            const TVariant& v = variants[i];
            SCOPED_TRACE(v.What + ": ImageMagick \"" + magick[i] + "\", djpeg \"" + djpeg[i] + "\", Pillow \"" +
                         pillow[i] + "\"");
            const oracle::TLoad ours = oracle::LoadAny(paths[i]);
            if (MagickCallsItBad(magick[i]) || !djpeg[i].empty() || pillow[i] != "ok") {
                EXPECT_FALSE(ours.Ok) << "read silently";
            }
            if (v.Cut) {
                EXPECT_FALSE(ours.Ok);
                EXPECT_NE(ours.Failure, ImgDamagedText);
                if (v.BeforeFirstRow && f.RowsCounted) {
                    EXPECT_EQ(ours.Image.Width, 0) << "a blank picture shown";
                }
            } else if (f.Bounded) {
                EXPECT_NE(ours.Failure, ImgCutShortText);
            }
            std::remove(paths[i].c_str());
            std::remove((paths[i] + ".pil.ppm").c_str());
        }
    }
}

namespace {

// The CRC-32 of PNG chunks (and of zlib's crc32).
uint32_t Crc32(const Byte* Data, size_t Size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < Size; ++i) {
        crc ^= Data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG's chunks, and the file they make with their CRCs right (Wrong: the chunk whose CRC is
// made wrong).
struct TPngChunk {
    std::string Kind;
    Bytes Data;
};
std::vector<TPngChunk> PngChunks(const Bytes& File) {
    std::vector<TPngChunk> chunks;
    for (size_t at = 8; at + 12 <= File.size();) {
        const size_t n =
            (size_t(File[at]) << 24) | (size_t(File[at + 1]) << 16) | (size_t(File[at + 2]) << 8) | File[at + 3];
        chunks.push_back({std::string(File.begin() + std::ptrdiff_t(at + 4), File.begin() + std::ptrdiff_t(at + 8)),
                          Bytes(File.begin() + std::ptrdiff_t(at + 8), File.begin() + std::ptrdiff_t(at + 8 + n))});
        at += 12 + n;
    }
    return chunks;
}
Bytes PngFile(const std::vector<TPngChunk>& Chunks, const std::string& Wrong = "") {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const TPngChunk& c : Chunks) {
        Bytes body(c.Kind.begin(), c.Kind.end());
        body.insert(body.end(), c.Data.begin(), c.Data.end());
        const uint32_t n = uint32_t(c.Data.size());
        const uint32_t crc = Crc32(body.data(), body.size()) ^ (c.Kind == Wrong ? 1u : 0u);
        for (int s = 24; s >= 0; s -= 8) out.push_back(Byte(n >> s));
        out.insert(out.end(), body.begin(), body.end());
        for (int s = 24; s >= 0; s -= 8) out.push_back(Byte(crc >> s));
    }
    return out;
}

}  // namespace

// Every zlib stream a reader inflates (a Deflate TIFF strip, ImageMagick's; a PNG's image data)
// with a byte changed in it: the PNG's chunk CRCs are made right again, so that only the stream's
// own check can tell. Each variant reads as the whole file does, or fails saying its data is
// damaged; where ImageMagick complains ours fails, and a stream whose Adler-32 check alone is wrong
// always fails, showing its picture (its rows are all there, the call that gives the last of them
// meeting the check). A PNG chunk with a wrong CRC that libpng reads past is damage too.
TEST(DamagedFiles, ZlibStreamsThatEndInErrorAreSaidDamaged) {
    if (!oracle::HaveTool("convert")) GTEST_SKIP() << "needs ImageMagick";
    const Bytes png = Written("zlib.png", [](TIOParamsVals&) {});
    const std::string pngPath = reftools::TempPath("zlib.png"), tiffPath = reftools::TempPath("zlib.tif");
    reftools::WriteFile(pngPath, png);
    ASSERT_EQ(testtools::RunTool("convert '" + pngPath + "' -compress zip '" + tiffPath + "'").Status, 0);
    const Bytes tiff = reftools::ReadFile(tiffPath);
    ASSERT_EQ(tifftest::Parse(tiff).Pages.front().Get(259), 8u) << "ImageMagick wrote no Deflate strips";
    const oracle::TLoad whole = oracle::LoadAny(pngPath);
    ASSERT_TRUE(whole.Ok) << whole.Failure;

    struct TCase {
        std::string What;
        Bytes Data;
        bool CheckAlone;  // only the stream's check is wrong
    };
    std::vector<TCase> cases;
    const TDataSpan strips = TIFFData(tiff);
    const size_t step = std::max<size_t>(1, (strips.To - strips.From) / 24);
    for (size_t i = strips.From; i < strips.To; i += step) {
        Bytes b = tiff;
        b[i] ^= 0x01;
        cases.push_back({"tif: byte " + std::to_string(i) + " changed", b, false});
    }
    for (size_t i = strips.To - 4; i < strips.To; ++i) {
        Bytes b = tiff;
        b[i] ^= 0x01;
        cases.push_back({"tif: check byte " + std::to_string(i) + " changed", b, true});
    }
    std::vector<TPngChunk> chunks = PngChunks(png);
    const auto idat = std::find_if(chunks.begin(), chunks.end(), [](const TPngChunk& c) { return c.Kind == "IDAT"; });
    ASSERT_NE(idat, chunks.end());
    const size_t idatAt = size_t(idat - chunks.begin());
    const Bytes stream = idat->Data;
    for (size_t i = 0; i < stream.size(); i += std::max<size_t>(1, stream.size() / 24)) {
        std::vector<TPngChunk> c = chunks;
        c[idatAt].Data[i] ^= 0x01;
        cases.push_back({"png: data byte " + std::to_string(i) + " changed", PngFile(c), false});
    }
    // Interlaced too: the library's other way through the rows.
    for (const bool interlaced : {false, true}) {
        const std::string how = interlaced ? "png, interlaced: " : "png: ";
        const std::vector<TPngChunk> own =
            interlaced ? PngChunks(Written("zlib-interlaced.png", [](TIOParamsVals& p) { p.PNGInterlaced = true; }))
                       : chunks;
        const auto at = std::find_if(own.begin(), own.end(), [](const TPngChunk& c) { return c.Kind == "IDAT"; });
        ASSERT_NE(at, own.end());
        const size_t ownAt = size_t(at - own.begin());
        for (size_t split : {size_t(4), size_t(6)}) {
            // The check in an image data chunk of its own (or with the last bytes of the data),
            // wrong: libpng meets it only after the last row.
            std::vector<TPngChunk> c = own;
            Bytes data = own[ownAt].Data;
            data.back() ^= 0x01;
            c[ownAt].Data.assign(data.begin(), data.end() - std::ptrdiff_t(split));
            c.insert(c.begin() + std::ptrdiff_t(ownAt) + 1,
                     {"IDAT", Bytes(data.end() - std::ptrdiff_t(split), data.end())});
            cases.push_back({how + "check in a chunk after " + std::to_string(split) + " bytes", PngFile(c), true});
        }
        std::vector<TPngChunk> c = own;
        c.insert(c.begin() + 1, {"tEXt", Bytes({'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'})});
        cases.push_back({how + "a text chunk's CRC wrong", PngFile(c, "tEXt"), true});
    }

    std::vector<std::string> paths;
    for (size_t i = 0; i < cases.size(); ++i) {
        paths.push_back(reftools::TempPath("zlib" + std::to_string(i) + (cases[i].What[0] == 't' ? ".tif" : ".png")));
        reftools::WriteFile(paths.back(), cases[i].Data);
    }
    const std::vector<std::string> magick = oracle::FirstComplaints("convert", paths);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].What + ": ImageMagick \"" + magick[i] + "\"");
        const oracle::TLoad ours = oracle::LoadAny(paths[i]);
        if (ours.Ok) {
            EXPECT_FALSE(cases[i].CheckAlone) << "read silently";
            EXPECT_TRUE(magick[i].empty()) << "read silently";
            EXPECT_TRUE(ours.Image == whole.Image) << "other pixels, read silently";
        } else {
            EXPECT_EQ(ours.Failure, ImgDamagedText);
            // Every row came before the check: the picture is shown.
            if (cases[i].CheckAlone) {
                EXPECT_GT(ours.Image.Width, 0) << "the picture read is not shown";
            }
        }
        // A thumbnail's read, rows shrunk as they come, says so too.
        if (cases[i].CheckAlone && cases[i].What[0] == 'p') {
            TBitmap small;
            TImagoIO* io = new TImagoIO(nullptr);
            io->SetAttachedBitmap(&small);
            io->GetParams()->PNGReduceWidth = 8;
            io->GetParams()->PNGReduceHeight = 8;
            io->LoadFromFile(paths[i]);
            EXPECT_TRUE(io->GetAborting()) << "a thumbnail read silently";
            EXPECT_EQ(io->GetLoadFailure(), ImgDamagedText);
            io->Free();
        }
        std::remove(paths[i].c_str());
    }
}

// A byte of a JPEG's scan changed so that its bits hold a Huffman code no table has, where djpeg
// says "bad Huffman code": every decode of it says the data is damaged: at full size and each
// scale, from a file and from memory, baseline and progressive. The picture is large and smooth,
// as a photograph is, so that the library has much of the scan in hand and the damage does not
// change how long the scan is.
TEST(DamagedFiles, BadHuffmanCodesAreSaidDamagedInEveryJPEGDecode) {
    if (!oracle::HaveTool("djpeg")) GTEST_SKIP() << "needs djpeg (libjpeg-turbo-progs)";
    uint32_t seed = 12345;
    Bmp picture = Make24(640, 480, [&seed](Integer x, Integer y) {
        seed = seed * 1103515245u + 12345u;
        const Integer n = Integer((seed >> 16) & 3);
        return ImgRGB(Byte(x * 255 / 640 + n), Byte(y * 255 / 480 + n), Byte((x + y) * 2 + n));
    });
    Integer flagged = 0;
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        TImagoIO* writer = new TImagoIO(nullptr);
        writer->SetAttachedBitmap(picture.get());
        writer->GetParams()->JPEGQuality = 90;
        writer->GetParams()->JPEGProgressive = progressive;
        const std::string source = reftools::TempPath("huffman.jpg");
        writer->SaveToFile(source);
        writer->Free();
        const Bytes whole = reftools::ReadFile(source);
        const TDataSpan scan = JPEGData(whole);
        // Seven one bits just before a stuffed 0xFF: a run of fifteen or more.
        std::vector<Bytes> variants;
        std::vector<std::string> paths;
        for (size_t i = scan.From + 1; i + 3 < scan.To && variants.size() < 150; ++i) {
            if (whole[i + 1] != 0xFF || whole[i + 2] != 0 || whole[i - 1] == 0xFF || (whole[i] | 0x7F) == 0xFF)
                continue;
            variants.push_back(whole);
            variants.back()[i] |= 0x7F;
            paths.push_back(reftools::TempPath("huffman" + std::to_string(variants.size()) + ".jpg"));
            reftools::WriteFile(paths.back(), variants.back());
        }
        ASSERT_FALSE(variants.empty());
        const std::vector<std::string> djpeg = oracle::FirstComplaints("djpeg -outfile /dev/null", paths);
        for (size_t v = 0; v < variants.size(); ++v) {
            if (djpeg[v].find("bad Huffman code") == std::string::npos) continue;
            ++flagged;
            SCOPED_TRACE(paths[v] + ": djpeg \"" + djpeg[v] + "\"");
            for (const Byte scale : {Byte(1), Byte(2), Byte(3), Byte(4)}) {
                for (const bool fromMemory : {false, true}) {
                    SCOPED_TRACE("scale " + std::to_string(scale) + (fromMemory ? ", from memory" : ", from the file"));
                    TBitmap bitmap;
                    TImagoIO* io = new TImagoIO(nullptr);
                    io->SetAttachedBitmap(&bitmap);
                    io->GetParams()->JPEGScale = scale;
                    if (fromMemory) {
                        auto stream = reftools::StreamOf(variants[v]);
                        io->LoadFromStreamJPEG(stream.get());
                    } else {
                        io->LoadFromFile(paths[v]);
                    }
                    EXPECT_TRUE(io->GetAborting()) << "read silently";
                    EXPECT_EQ(io->GetLoadFailure(), ImgDamagedText);
                    EXPECT_GT(bitmap.GetWidth(), 0) << "the picture read is not shown";
                    io->Free();
                }
            }
        }
        for (const std::string& p : paths) std::remove(p.c_str());
    }
    EXPECT_GT(flagged, 0) << "no change made djpeg find a bad Huffman code";
}
