/*
 * Tests how TImagoIO picks a reader or writer by file extension, by stream content or from the
 * registry of extra formats, and how it reads stream headers, reads parameters only, reports
 * progress, sets backgrounds, counts frames, sizes and draws metafiles and follows an attached
 * view or image control. Most tests use the ImagoIOTest fixture. It creates a fresh component
 * aimed at a 2 x 2 target whose every pixel is (1,1,1), so a load that must not touch it is easy
 * to check. It also holds a fake::TFakeCodecs object and a temporary folder for each test.
 * ImagoIOViewTest adds a view with its own DPI and counts the view's image changes.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/exceptions.h"
#include "framework/file_utils.h"
#include "framework/forms.h"
#include "framework/std_controls.h"
#include "framework/testing/metafile_writer.h"
#include "framework/testing/ui_test.h"
#include "imaging/formats/imago_io.h"
#include "imaging/img_view.h"
#include "imaging/formats/tests/fake_codecs.h"

namespace {

// Gives neighbouring pixels different colours. The bytes wrap, so for the 4 x 3 source the pixel
// at (3,2) is (120,120,7).
TImgRGB ImagoPattern(Integer x, Integer y) {
    return ImgRGB(Byte(x * 40), Byte(y * 60), 7);
}

// Compares the sizes first, then every pixel through Px, and stops at the first difference. Pixel
// formats are not compared, so a 24-bit and a 1-bit picture can match.
bool SamePixels(TBitmap* a, TBitmap* b) {
    if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight()) return false;
    for (Integer y = 0; y < a->GetHeight(); ++y)
        for (Integer x = 0; x < a->GetWidth(); ++x)
            if (Px(a, x, y) != Px(b, x, y)) return false;
    return true;
}

// Returns the whole memory buffer whatever the stream's position is. This lets header bytes be
// checked after the writer has moved on.
std::string StreamText(TMemoryStream& s) {
    return std::string(static_cast<const char*>(s.GetMemory()), size_t(s.GetSize()));
}

// An empty text writes nothing, so the empty-prefix detection case starts from an empty stream
// before SetSize.
void PutText(TStream& s, const std::string& text) {
    if (!text.empty()) s.WriteBuffer(text.data(), Int64(text.size()));
}

// A component on a bare 24-bit bitmap, the fake codecs in the codec table, and a folder for
// files.
class ImagoIOTest : public ::testing::Test {
protected:
    // mkdtemp replaces the XXXXXX with a unique suffix and creates the folder. Writing into the
    // string's own buffer is what makes Dir the real path.
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "lumora-io-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        Dir = tmpl;
        // Source is the 4 x 3 picture the fake files carry. Target is the 2 x 2 picture that loads
        // replace.
        Source = Make24(4, 3, ImagoPattern);
        Target = Make24(2, 2, [](Integer, Integer) { return ImgRGB(1, 1, 1); });
        // The component has no owner, so TearDown releases it with Free.
        IO = new TImagoIO(nullptr);
        IO->SetAttachedBitmap(Target.get());
    }
    // Also clears the DPI override that the metafile test sets. Errors while removing the folder
    // go into ec and are ignored.
    void TearDown() override {
        IO->Free();
        SetImgDefaultDpiOverride(0);
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }

    std::string Path(const std::string& Name) const { return (Dir / Name).string(); }
    // The ofstream is a temporary that is closed at the end of its statement, so the file is
    // complete before its path is returned.
    std::string Write(const std::string& Name, const std::string& Bytes) const {
        std::ofstream(Path(Name), std::ios::binary) << Bytes;
        return Path(Name);
    }
    // Reads the file as binary. A missing file reads as an empty string.
    std::string Read(const std::string& Name) const {
        std::ifstream f(Path(Name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // A reference into the component's own parameters, so tests can preset values before a call
    // and read the results after it.
    TIOParamsVals& Params() { return *IO->GetParams(); }

    fake::TFakeCodecs Fakes;
    std::filesystem::path Dir;
    Bmp Source;
    Bmp Target;
    TImagoIO* IO = nullptr;
};

}  // namespace

// ---- by name -----------------------------------------------------------------------------------

TEST_F(ImagoIOTest, LoadFromFileChoosesTheReaderByExtension) {
    // Extensions are mixed in case ("a.JPG", "f.Pcx") and include aliases such as .jpe, .win and
    // .dib. PNG and GIF have no fake reader, so their loads abort, yet FileType still follows the
    // name.
    const struct {
        const char* name;
        const char* magic;
        Integer type;
        bool decodes;  // a fake reader serves it and gives the picture
    } cases[] = {
        {"a.JPG", "\xFF\xD8\xFF\xE0", ioJPEG, true}, {"b.jpe", "\xFF\xD8\xFF\xE0", ioJPEG, true},
        {"c.tiff", "II*\0", ioTIFF, true},           {"d.win", "TGAf", ioTGA, true},
        {"e.dib", "BMfk", ioBMP, true},              {"f.Pcx", "\x0A\x05\x01\x08", ioPCX, true},
        {"g.png", "????", ioPNG, false},             {"h.gif", "????", ioGIF, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is set before each load, so for the decoding cases the check below shows that a
        // successful load clears it.
        IO->SetAborting(true);
        const std::string file = Write(c.name, fake::Bytes(c.magic, Source.get()));
        IO->LoadFromFile(file);
        EXPECT_EQ(Params().FileType, c.type);
        EXPECT_EQ(Params().FileName, file);
        EXPECT_EQ(IO->GetAborting(), !c.decodes);
        if (c.decodes) {
            EXPECT_TRUE(SamePixels(Target.get(), Source.get()));
        }
    }
}

// In both cases a load that finds no reader resets FileName to empty and FileType to ioUnknown,
// and leaves the 2 x 2 target as it was.
TEST_F(ImagoIOTest, UnknownExtensionGoesToTheRegistry) {
    const std::string bytes = fake::Bytes("TGAf", Source.get());
    // These are preset so that the reset to "" and ioUnknown can be seen.
    Params().FileName = "before";
    Params().FileType = ioPNG;
    // The Targa entry lists PIX but has no reader; a name without an extension finds no entry.
    for (const char* name : {"a.pix", "noext"}) {
        // The flag is cleared first, so the true value checked below must come from the load.
        IO->SetAborting(false);
        IO->LoadFromFile(Write(name, bytes));
        EXPECT_TRUE(IO->GetAborting()) << name;
        EXPECT_EQ(Params().FileName, "");
        EXPECT_EQ(Params().FileType, ioUnknown);
        EXPECT_EQ(Target->GetWidth(), 2);
        EXPECT_EQ(Px(Target.get(), 0, 0), ImgRGB(1, 1, 1));
    }
    // A folder's point is not an extension.
    std::filesystem::create_directory(Dir / "d.tga");
    // The folder's name ends in ".tga" but the file name has no point. The load still aborts, so
    // the extension is taken from the last path part only.
    IO->LoadFromFile(Write("d.tga/plain", bytes));
    EXPECT_TRUE(IO->GetAborting());

    // A reader in the registry serves its extensions.
    auto info = std::make_unique<TImgFileFormatInfo>();
    // 40 is a registry type used throughout these tests for registered formats. It is checked only
    // as the value the component reports back.
    info->FileType = 40;
    info->Name = "Fake";
    info->Extensions = "FK;FAKE";
    // The reader forwards to the fake decoder for "TGAf" data, so the Targa-style bytes written
    // above decode. The params-only flag is passed through, and the test checks that it stays
    // false for a full load.
    info->Reader = [](TStream* s, TBitmap* b, TIOParamsVals& p, TProgressRec& r, bool only) {
        fake::Decode("TGAf", s, b, p, r, only);
    };
    ImgFileFormats().push_back(std::move(info));
    // Cleared here so the later check shows that the load marks the target modified.
    Target->SetModified(false);
    // "x.Fake" matches the registered "FAKE" without regard to case.
    const std::string file = Write("x.Fake", bytes);
    IO->LoadFromFile(file);
    EXPECT_FALSE(IO->GetAborting());
    EXPECT_EQ(Params().FileType, 40);
    EXPECT_EQ(Params().FileName, file);
    EXPECT_TRUE(SamePixels(Target.get(), Source.get()));
    EXPECT_TRUE(Target->GetModified());
    EXPECT_FALSE(fake::Last().ParamsOnly);
}

TEST_F(ImagoIOTest, SaveToFileChoosesTheWriterByExtension) {
    // The saves write the 4 x 3 source. FileName and FileType are preset below to show that saving
    // never changes them.
    IO->SetAttachedBitmap(Source.get());
    Params().FileName = "keep";
    Params().FileType = ioPNG;
    // The real BMP and TGA writers serve ".dib", ".targa" and ".vst" as they serve ".bmp" and
    // ".tga", and ".rle" as a run-length bitmap of 256 colours, whatever the options say.
    IO->SaveToFile(Path("ref.bmp"));
    IO->SaveToFile(Path("ref.tga"));
    Params().BMPCompression = 1;
    Params().BitsPerSample = 8;
    Params().SamplesPerPixel = 1;
    IO->SaveToFile(Path("ref-rle.bmp"));
    // The parameters go back to uncompressed 24 bits before the cases. The ".RLE" case must still
    // match the run-length reference, so the extension forces those settings.
    Params().BMPCompression = 0;
    Params().BitsPerSample = 8;
    Params().SamplesPerPixel = 3;
    const struct {
        const char* name;
        // An empty magic means a real writer serves the name, and its output is compared with the
        // sameAs file.
        const char* magic;  // null: nothing may be written
        const char* sameAs = nullptr;
    } cases[] = {
        {"a.tiff", "II*\0"},
        {"b.TIF", "II*\0"},
        {"c.jpeg", "\xFF\xD8\xFF\xE0"},
        {"d.pcx", "\x0A\x05\x01\x08"},
        {"e.jpe", "\xFF\xD8\xFF\xE0"},
        {"f.dib", "", "ref.bmp"},
        {"j.vst", "", "ref.tga"},
        {"g.targa", "", "ref.tga"},
        {"h.xyz", nullptr},
        {"i.RLE", "", "ref-rle.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag starts at the value the case expects afterwards. Only the unknown ".xyz" name
        // comes out aborting.
        IO->SetAborting(!c.magic);
        IO->SaveToFile(Path(c.name));
        EXPECT_EQ(IO->GetAborting(), !c.magic);
        // An unknown extension must not leave even an empty file behind.
        EXPECT_EQ(FileExists(Path(c.name)), c.magic != nullptr);
        if (c.sameAs) {
            EXPECT_EQ(Read(c.name), Read(c.sameAs));
        } else if (c.magic) {
            EXPECT_EQ(Read(c.name), fake::Bytes(c.magic, Source.get()));
        }
    }
    // Confirms the reference really is a Windows bitmap and that the run-length file differs from
    // it. Otherwise the sameAs checks would prove nothing.
    EXPECT_EQ(Read("ref.bmp").substr(0, 2), "BM");
    EXPECT_NE(Read("ref.bmp"), Read("ref-rle.bmp"));
    // The name's demands were that save's own.
    EXPECT_EQ(Params().BMPCompression, 0);
    EXPECT_EQ(Params().SamplesPerPixel, 3);
    EXPECT_EQ(Params().FileName, "keep");
    EXPECT_EQ(Params().FileType, ioPNG);

    // A writer in the registry serves its extensions.
    auto info = std::make_unique<TImgFileFormatInfo>();
    info->FileType = 40;
    info->Extensions = "XYZ";
    info->Writer = [](TStream* s, TBitmap* b, TIOParamsVals&, TProgressRec&) { fake::WriteImage("XYZ!", s, b); };
    ImgFileFormats().push_back(std::move(info));
    // The same name that failed above now reaches the registered writer, and the output carries
    // its "XYZ!" magic.
    IO->SaveToFile(Path("h.xyz"));
    EXPECT_FALSE(IO->GetAborting());
    EXPECT_EQ(Read("h.xyz"), fake::Bytes("XYZ!", Source.get()));
}

// With no target the calls that choose by name change nothing, and no fake reader is ever called.
TEST_F(ImagoIOTest, WithoutATargetNothingHappens) {
    IO->SetAttachedBitmap(nullptr);
    EXPECT_EQ(IO->GetAttachedBitmap(), nullptr);
    const std::string file = Write("a.jpg", fake::Bytes("\xFF\xD8\xFF\xE0", Source.get()));
    IO->SetAborting(true);
    IO->LoadFromFile(file);
    // LoadFromFile leaves the preset flag set. LoadFromFileJPEG clears it but still calls no
    // reader.
    EXPECT_TRUE(IO->GetAborting());
    IO->LoadFromFileJPEG(file);
    EXPECT_FALSE(IO->GetAborting());
    EXPECT_EQ(fake::Last().Calls, 0);
    IO->SaveToFile(Path("b.jpg"));
    IO->SaveToFile(Path("b.xyz"));
    EXPECT_FALSE(FileExists(Path("b.jpg")));
    EXPECT_FALSE(IO->GetAborting());
    EXPECT_EQ(Params().FileType, ioUnknown);
}

// ---- stream headers ----------------------------------------------------------------------------

TEST_F(ImagoIOTest, StreamHeadersRoundTrip) {
    // readableWithoutHeaders marks the format whose loader still reads the data when headers are
    // off and the stream sits at the header. For the other two formats that load aborts.
    struct Case {
        const char* tag;
        const char* magic;
        std::function<void(TImagoIO*, TStream*)> save;
        std::function<void(TImagoIO*, TStream*)> load;
        bool readableWithoutHeaders;
    };
    const Case cases[] = {
        {"TIFF", "II*\0", [](TImagoIO* io, TStream* s) { io->SaveToStreamTIFF(s); },
         [](TImagoIO* io, TStream* s) { io->LoadFromStreamTIFF(s); }, false},
        {"JFIF", "\xFF\xD8\xFF\xE0", [](TImagoIO* io, TStream* s) { io->SaveToStreamJPEG(s); },
         [](TImagoIO* io, TStream* s) { io->LoadFromStreamJPEG(s); }, true},
        {"PCX2", "\x0A\x05\x01\x08", [](TImagoIO* io, TStream* s) { io->SaveToStreamPCX(s); },
         [](TImagoIO* io, TStream* s) { io->LoadFromStreamPCX(s); }, false},
    };
    // 36 bytes of 4 x 3 pixels at 3 bytes each, plus 12 more, gives 48 bytes. This is the 0x30 the
    // header's length field must hold.
    const Int64 dataSize = 12 + 4 * 3 * 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        TMemoryStream s;
        // Five bytes come before the header, so it starts at offset 5: the tag is at 5, the length
        // at 13 and the image's own magic at 17.
        PutText(s, "junk!");
        IO->SetAttachedBitmap(Source.get());
        IO->SetStreamHeaders(true);
        c.save(IO, &s);
        EXPECT_FALSE(IO->GetAborting());
        // 5 bytes of junk, a 12-byte header and 48 bytes of data put the end at 65.
        EXPECT_EQ(s.GetPosition(), 5 + 12 + dataSize);
        // Trailing bytes make the reader stop at the stored length, not at the end of the stream.
        PutText(s, "end");
        const std::string bytes = StreamText(s);
        // The four-letter tag is padded with zeros to 8 bytes, and the length follows as a
        // little-endian 32-bit number.
        EXPECT_EQ(bytes.substr(5, 8), std::string(c.tag) + std::string(4, '\0'));
        EXPECT_EQ(bytes.substr(13, 4), std::string("\x30\0\0\0", 4));
        EXPECT_EQ(bytes.substr(17, 4), std::string(c.magic, 4));

        // Read back: the stream is left after the image data.
        for (bool headers : {true, false}) {
            Bmp back = Make24(1, 1, ImagoPattern);
            IO->SetAttachedBitmap(back.get());
            IO->SetStreamHeaders(headers);
            s.SetPosition(5);
            c.load(IO, &s);
            const bool readable = headers || c.readableWithoutHeaders;
            EXPECT_EQ(IO->GetAborting(), !readable) << "headers " << headers;
            if (!readable) continue;
            EXPECT_TRUE(SamePixels(back.get(), Source.get()));
            // Both header settings must leave the stream at 65, before "end".
            EXPECT_EQ(s.GetPosition(), 5 + 12 + dataSize);
            EXPECT_EQ(Params().FileName, "");
        }
    }
}

// The stream holds a TIFF image with no header. The load returns 0 and aborts without calling any
// reader, yet it has already consumed the 12 bytes it took for a header.
TEST_F(ImagoIOTest, MissingStreamHeaderSetsAborting) {
    IO->SetStreamHeaders(true);
    Params().FileType = ioPNG;
    TMemoryStream tiff;
    PutText(tiff, fake::Bytes("II*\0", Source.get()));
    tiff.SetPosition(0);
    EXPECT_EQ(IO->LoadFromStreamTIFF(&tiff), 0);
    EXPECT_TRUE(IO->GetAborting());
    EXPECT_EQ(tiff.GetPosition(), 12);  // the header bytes stay read
    EXPECT_EQ(Params().FileType, ioUnknown);  // the load started a picture, which it never read
    EXPECT_EQ(fake::Last().Calls, 0);

    TMemoryStream pcx;
    // The tag is "XPC2", not "PCX2", so this header is rejected as well.
    PutText(pcx, "XPC2" + std::string(8, '\0') + fake::Bytes("\x0A\x05\x01\x08", Source.get()));
    pcx.SetPosition(0);
    IO->LoadFromStreamPCX(&pcx);
    EXPECT_TRUE(IO->GetAborting());
    EXPECT_EQ(fake::Last().Calls, 0);
}

TEST_F(ImagoIOTest, PCXStreamLengths) {
    const std::string image = fake::Bytes("\x0A\x05\x01\x08", Source.get());
    // Without headers the reader gets the bytes that remain in the stream.
    TMemoryStream plain;
    // Ten bytes are skipped by position. The reader is told the length of everything after them,
    // the 4-byte tail included.
    PutText(plain, std::string(10, 'x') + image + "tail");
    plain.SetPosition(10);
    IO->LoadFromStreamPCX(&plain);
    EXPECT_FALSE(IO->GetAborting());
    EXPECT_EQ(fake::Last().Length, Int64(image.size()) + 4);

    // The older header: "PCX" and a zero byte, the data 4 bytes on, no length.
    IO->SetStreamHeaders(true);
    // The older form needs SetStreamHeaders(true). Its data starts 4 bytes after the header, at
    // offset 6 here, and without a stored length the reader again gets all remaining bytes.
    TMemoryStream old;
    PutText(old, "ab" + std::string("PCX\0", 4) + image + "tail");
    old.SetPosition(2);
    IO->LoadFromStreamPCX(&old);
    EXPECT_FALSE(IO->GetAborting());
    EXPECT_EQ(fake::Last().Position, 6);
    EXPECT_EQ(fake::Last().Length, Int64(image.size()) + 4);
    EXPECT_TRUE(SamePixels(Target.get(), Source.get()));

    // A writer that fails leaves the placeholder header in place.
    ImgCodecs().PCXEncodeStream = &fake::PCXEncodeFailing;
    TMemoryStream failed;
    IO->SaveToStreamPCX(&failed);
    EXPECT_TRUE(IO->GetAborting());
    EXPECT_EQ(StreamText(failed), std::string(12, '\0') + "\x0A\x05");
}

// A load from a file passes the file size as the length. LoadFromStreamBMP passes 0, while
// ParamsFromStream passes everything after the position, the 4-byte tail included.
TEST_F(ImagoIOTest, BMPLengthsHandedToTheReader) {
    const std::string image = fake::Bytes("BMfk", Source.get());
    const std::string file = Write("a.bmp", image);
    IO->LoadFromFileBMP(file);
    EXPECT_EQ(fake::Last().Length, Int64(image.size()));
    IO->ParamsFromFile(file);
    EXPECT_EQ(fake::Last().Length, Int64(image.size()));

    TMemoryStream s;
    PutText(s, "1234567" + image + "tail");
    s.SetPosition(7);
    IO->LoadFromStreamBMP(&s);
    EXPECT_EQ(fake::Last().Length, 0);
    s.SetPosition(7);
    IO->ParamsFromStream(&s);
    EXPECT_EQ(Params().FileType, ioBMP);
    EXPECT_TRUE(fake::Last().ParamsOnly);
    EXPECT_EQ(fake::Last().Length, Int64(image.size()) + 4);
}

// ---- by content --------------------------------------------------------------------------------

TEST(DetectStreamType, BytePrefixes) {
    // The eight-byte PNG signature. It needs an explicit length because it contains a zero-free
    // control byte sequence that must be kept whole.
    const std::string png("\x89PNG\r\n\x1A\n", 8);
    // size is the stream's total length after SetSize. Each format is found only above a minimum
    // length, for example "GIF" is unknown at 13 bytes and GIF at 14, and a raw PCX header at 128
    // versus 129. Byte checks pick out wrong PCX versions, encodings and depths.
    const struct {
        std::string prefix;
        Int64 size;
        Integer expected;
    } cases[] = {
        {"\xFF\xD8\xFF", 3, ioJPEG},
        {std::string("JFIF\0", 5), 12, ioUnknown},
        {std::string("JFIF\0", 5), 13, ioJPEG},
        {"GIF", 13, ioUnknown},
        {"GIF", 14, ioGIF},
        {std::string("PCX2\0", 5), 12, ioUnknown},
        {std::string("PCX2\0", 5), 13, ioPCX},
        {std::string("PCX\0", 4), 4, ioUnknown},
        {std::string("PCX\0", 4), 5, ioPCX},
        {"BM", 14, ioUnknown},
        {"BM", 15, ioBMP},
        {"\x0A\x05\x01\x08", 128, ioUnknown},
        {"\x0A\x05\x01\x08", 129, ioPCX},
        {std::string("\x0A\x05\x00\x01", 4), 129, ioPCX},
        {"\x0A\x06\x01\x08", 129, ioUnknown},
        {"\x0A\x05\x02\x08", 129, ioUnknown},
        {"\x0A\x05\x01\x03", 129, ioUnknown},
        {std::string("TIFF\0", 5), 12, ioUnknown},
        {std::string("TIFF\0", 5), 13, ioTIFF},
        {"TIFFX", 13, ioUnknown},
        {"II", 8, ioUnknown},
        {"II", 9, ioTIFF},
        {"MM", 9, ioTIFF},
        {png, 8, ioUnknown},
        {png, 9, ioPNG},
        {"hello, world", 40, ioUnknown},
        {"", 0, ioUnknown},
    };
    for (const auto& c : cases) {
        TMemoryStream s;
        PutText(s, c.prefix);
        s.SetSize(c.size);
        s.SetPosition(0);
        EXPECT_EQ(DetectStreamType(&s), c.expected) << c.prefix << " size " << c.size;
        // Detection leaves the position where it started, even for unknown content.
        EXPECT_EQ(s.GetPosition(), 0);
        // Behind three other bytes the whole size counts, so every found format is found again
        // and the position is kept.
        if (c.expected == ioUnknown) continue;
        // Placed after three bytes, with the same number of bytes from the position on, each found
        // format must be found again.
        TMemoryStream later;
        PutText(later, "zzz" + c.prefix);
        later.SetSize(3 + c.size);
        later.SetPosition(3);
        EXPECT_EQ(DetectStreamType(&later), c.expected) << c.prefix << " size " << c.size;
        EXPECT_EQ(later.GetPosition(), 3);
    }
}

TEST(DetectStreamType, RegisteredDetectorsComeFirst) {
    // Keeps a codec table for the duration of this test, since it adds to the registry without the
    // fixture.
    fake::TFakeCodecs restore;
    TMemoryStream s;
    // At position 2 the stream starts "BM" followed by 40 zero bytes, so the built-in check finds
    // a Windows bitmap.
    PutText(s, "xxBM" + std::string(40, '\0'));
    s.SetPosition(2);
    ASSERT_EQ(DetectStreamType(&s), ioBMP);

    auto info = std::make_unique<TImgFileFormatInfo>();
    info->FileType = 40;
    // Reads two bytes and accepts a leading 'B'. Because the registry is asked before the built-in
    // checks, the same stream now reports 40, and its position is restored after the detector has
    // read.
    info->Detector = [](TStream* st) {
        Byte b[2];
        st->ReadBuffer(b, 2);
        return b[0] == 'B';
    };
    TImgFileFormatInfo* entry = info.get();
    ImgFileFormats().push_back(std::move(info));
    EXPECT_EQ(DetectStreamType(&s), 40);
    EXPECT_EQ(s.GetPosition(), 2);

    // An exception ends detection with what was found so far.
    entry->Detector = [](TStream*) -> bool { throw EReadError("Stream read error"); };
    EXPECT_EQ(DetectStreamType(&s), ioUnknown);
    EXPECT_EQ(s.GetPosition(), 2);
}

// With true as the second argument, the extension must agree with the content. PNG bytes under
// ".jpg" or ".dat" give ioUnknown, while without the check they give ioPNG. A missing file gives
// ioUnknown.
TEST_F(ImagoIOTest, DetectFileTypeChecksTheExtension) {
    const std::string png("\x89PNG\r\n\x1A\n0123456789", 18);
    const std::string asJpg = Write("a.jpg", png);
    EXPECT_EQ(DetectFileType(asJpg, true), ioUnknown);
    EXPECT_EQ(DetectFileType(asJpg, false), ioPNG);
    EXPECT_EQ(DetectFileType(Write("b.PNG", png), true), ioPNG);
    EXPECT_EQ(DetectFileType(Write("c.dat", png), true), ioUnknown);
    EXPECT_EQ(DetectFileType(Path("missing.png"), false), ioUnknown);
}

TEST_F(ImagoIOTest, LoadFromStreamChoosesByContent) {
    TMemoryStream s;
    PutText(s, fake::Bytes("\xFF\xD8\xFF\xE0", Source.get()));
    s.SetPosition(0);
    IO->LoadFromStream(&s);
    EXPECT_FALSE(IO->GetAborting());
    EXPECT_EQ(Params().FileType, ioJPEG);
    EXPECT_TRUE(SamePixels(Target.get(), Source.get()));

    // Unrecognised content.
    TMemoryStream junk;
    // Sixty-four 'q' bytes match no built-in format.
    PutText(junk, std::string(64, 'q'));
    junk.SetPosition(0);
    IO->LoadFromStream(&junk);
    EXPECT_TRUE(IO->GetAborting());
    EXPECT_EQ(Params().FileType, ioUnknown);

    // A registered format with a detector and a reader.
    auto info = std::make_unique<TImgFileFormatInfo>();
    info->FileType = 40;
    // Reading four 'q' bytes is what the registered detector accepts, so the same kind of content
    // now loads through the registry.
    info->Detector = [](TStream* st) {
        char m[4] = {};
        st->Read(m, 4);
        return std::string(m, 4) == "qqqq";
    };
    info->Reader = [](TStream* st, TBitmap* b, TIOParamsVals& p, TProgressRec& r, bool only) {
        fake::Decode("qqqq", st, b, p, r, only);
    };
    ImgFileFormats().push_back(std::move(info));
    TMemoryStream mine;
    PutText(mine, fake::Bytes("qqqq", Source.get()));
    mine.SetPosition(0);
    Bmp fresh = Make24(1, 1, ImagoPattern);
    IO->SetAttachedBitmap(fresh.get());
    IO->LoadFromStream(&mine);
    EXPECT_FALSE(IO->GetAborting());
    EXPECT_EQ(Params().FileType, 40);
    EXPECT_TRUE(SamePixels(fresh.get(), Source.get()));
}

// Uses the library's own BMP codec, without the fixture's fakes. The component is created and
// freed by hand.
TEST(ImagoIOBitmaps, WindowsBitmapsRoundTripThroughAStream) {
    // The library's own BMP codec, whatever this build holds.
    TImagoIO* io = new TImagoIO(nullptr);
    Bmp colour = Make24(5, 3, ImagoPattern);
    Bmp mono = Make1(11, 2, [](Integer x, Integer y) { return (x + y) % 3 == 0; });
    for (TBitmap* source : {colour.get(), mono.get()}) {
        TMemoryStream s;
        io->SetAttachedBitmap(source);
        // The writer takes the depth from the parameters.
        const bool oneBit = source == mono.get();
        io->GetParams()->BitsPerSample = oneBit ? 1 : 8;
        io->GetParams()->SamplesPerPixel = oneBit ? 1 : 3;
        io->SaveToStreamBMP(&s);
        ASSERT_FALSE(io->GetAborting());
        Bmp back = Make24(1, 1, ImagoPattern);
        io->SetAttachedBitmap(back.get());
        s.SetPosition(0);
        // The picture is loaded back by content, so detection must recognise what the writer
        // produced.
        io->LoadFromStream(&s);
        ASSERT_FALSE(io->GetAborting());
        EXPECT_EQ(io->GetParams()->FileType, ioBMP);
        ASSERT_EQ(back->GetPixelFormat(), source->GetPixelFormat());
        ASSERT_EQ(back->GetWidth(), source->GetWidth());
        ASSERT_EQ(back->GetHeight(), source->GetHeight());
        for (Integer y = 0; y < source->GetHeight(); ++y)
            for (Integer x = 0; x < source->GetWidth(); ++x) {
                // Mono pixels are compared as bits, because Px is meant for the colour picture.
                if (source == mono.get())
                    EXPECT_EQ(Bit(back.get(), x, y), Bit(source, x, y));
                else
                    EXPECT_EQ(Px(back.get(), x, y), Px(source, x, y));
            }
    }
    io->Free();
}

// ---- parameters only -------------------------------------------------------------------------

TEST_F(ImagoIOTest, ParamsFromFileReadsOnlyTheParameters) {
    // Any progress call fails the test. Reading parameters needs no target, so none is attached.
    IO->OnProgress = [](TObject*, Integer) { FAIL() << "parameters are read silently"; };
    IO->SetAttachedBitmap(nullptr);
    const std::string file = Write("p.jpg", fake::Bytes("\xFF\xD8\xFF\xE0", Source.get()));
    IO->ParamsFromFile(file);
    EXPECT_EQ(Params().FileType, ioJPEG);
    EXPECT_EQ(Params().FileName, file);
    // The 4 x 3 size comes from the file's data, read with the params-only flag set.
    EXPECT_EQ(Params().Width, 4);
    EXPECT_EQ(Params().Height, 3);
    EXPECT_TRUE(fake::Last().ParamsOnly);
    EXPECT_FALSE(fake::Last().HadProgressEvent);

    // Content and extension disagree: no reader runs.
    const int calls = fake::Last().Calls;
    IO->ParamsFromFile(Write("q.png", fake::Bytes("\xFF\xD8\xFF\xE0", Source.get())));
    EXPECT_EQ(Params().FileType, ioUnknown);
    EXPECT_EQ(fake::Last().Calls, calls);

    // A missing file leaves the type unknown but keeps the name as given, unlike a failed
    // LoadFromFile, which clears it.
    IO->ParamsFromFile(Path("missing.jpg"));
    EXPECT_EQ(Params().FileType, ioUnknown);
    EXPECT_EQ(Params().FileName, Path("missing.jpg"));

    // A reader that raises leaves the type unknown.
    ImgCodecs().JPEGDecodeStream = [](TStream*, TBitmap*, TIOParamsVals&, TProgressRec&, bool) {
        throw EReadError("Stream read error");
    };
    IO->ParamsFromFile(file);
    EXPECT_EQ(Params().FileType, ioUnknown);
}

// ---- progress and the aborting flag ------------------------------------------------------------

TEST_F(ImagoIOTest, ProgressAndAborting) {
    // The picture is ten rows tall. The handler sets the flag at 30, and nothing after 30 is
    // reported, so the load stops once the flag is set.
    Bmp tall = Make24(2, 10, ImagoPattern);
    const std::string file = Write("t.jpg", fake::Bytes("\xFF\xD8\xFF\xE0", tall.get()));
    std::vector<Integer> seen;
    IO->OnProgress = [&](TObject* Sender, Integer per) {
        EXPECT_EQ(Sender, IO);
        seen.push_back(per);
        if (per >= 30) IO->SetAborting(true);
    };
    IO->LoadFromFile(file);
    EXPECT_TRUE(IO->GetAborting());
    EXPECT_EQ(seen, (std::vector<Integer>{10, 20, 30}));
    // The next operation starts with the flag clear.
    IO->OnProgress = nullptr;
    IO->LoadFromFile(file);
    EXPECT_FALSE(IO->GetAborting());
    EXPECT_TRUE(SamePixels(Target.get(), tall.get()));
}

TEST_F(ImagoIOTest, BackgroundsFromGIFAndPNG) {
    // The returned frame count comes from the decoder. With transparency on, the component's
    // background becomes the transparent colour (1,2,3), not the screen background.
    ImgCodecs().GIFDecodeStream = [](TStream*, TBitmap*, Integer& n, TIOParamsVals& p, TProgressRec&, bool) {
        n = 3;
        p.GIFTransparent = true;
        p.GIFTranspColor = ImgRGB(1, 2, 3);
        p.GIFBackground = ImgRGB(9, 8, 7);
    };
    TMemoryStream s;
    EXPECT_EQ(IO->LoadFromStreamGIF(&s), 3);
    EXPECT_EQ(IO->GetBackground(), MakeColorRGB(1, 2, 3));
    // A GIF without transparency: whatever the picture before had, its screen's background.
    ImgCodecs().GIFDecodeStream = [](TStream*, TBitmap*, Integer& n, TIOParamsVals& p, TProgressRec&, bool) {
        // This decoder never sets GIFTransparent. The false value checked below shows the
        // parameters are reset before each read, because the last load left it true.
        n = 1;
        p.GIFBackground = ImgRGB(9, 8, 7);
    };
    IO->LoadFromStreamGIF(&s);
    EXPECT_FALSE(Params().GIFTransparent);
    EXPECT_EQ(IO->GetBackground(), MakeColorRGB(9, 8, 7));

    // Every reader lays transparent pixels over the background; a PNG's background chunk stays
    // the file's, for its saves, and leaves the background as it is.
    ImgCodecs().PNGDecodeStream = [](TStream*, TBitmap*, TIOParamsVals& p, TProgressRec&, bool) {
        EXPECT_EQ(p.PNGAlphaBackground, ImgRGB(40, 50, 60));
        EXPECT_EQ(p.PNGBackground, TImgRGB{});
        p.PNGBackground = ImgRGB(70, 80, 90);
    };
    IO->SetBackground(MakeColorRGB(40, 50, 60));
    IO->LoadFromFilePNG(Write("a.png", "x"));
    EXPECT_EQ(IO->GetBackground(), MakeColorRGB(40, 50, 60));
    TMemoryStream png;
    IO->LoadFromStreamPNG(&png);
    EXPECT_EQ(IO->GetBackground(), MakeColorRGB(40, 50, 60));
    // A pointer to a member walks the background field of each other reader. Every one holds the
    // component's (40,50,60).
    for (TImgRGB TIOReadingFields::*background :
         {&TIOParamsFields::BMPBackground, &TIOParamsFields::ICOBackground, &TIOParamsFields::CURBackground,
          &TIOParamsFields::TGAAlphaBackground, &TIOParamsFields::PCXAlphaBackground,
          &TIOParamsFields::TIFFAlphaBackground})
        EXPECT_EQ(Params().*background, ImgRGB(40, 50, 60));
}

TEST_F(ImagoIOTest, CountingFrames) {
    // GIFFrameCount calls GIFDeleteFrame with index -1 and saving off, and returns its count. When
    // that call throws, the count is 0, while TIFFPageCount lets the open error through.
    ImgCodecs().GIFDeleteFrame = [](const std::string&, Integer Index, bool Save) -> Integer {
        EXPECT_EQ(Index, -1);
        EXPECT_FALSE(Save);
        return 4;
    };
    EXPECT_EQ(IO->GIFFrameCount("any.gif"), 4);
    ImgCodecs().GIFDeleteFrame = [](const std::string&, Integer, bool) -> Integer {
        throw EFOpenError("Cannot open file");
    };
    EXPECT_EQ(IO->GIFFrameCount("any.gif"), 0);
    EXPECT_THROW(IO->TIFFPageCount(Path("missing.tif")), EFOpenError);
}

// ---- metafiles -------------------------------------------------------------------------------

TEST(MetafileSize, SizingRules) {
    // mw x mh is the metafile's size, w x h the size asked for, and ow x oh the expected result. A
    // negative size keeps the proportions, both negative give the natural size, and the longer
    // side is capped at 2800. For 5600 x 1400 that halves both sides to 2800 x 700. A side that
    // comes out 0, such as 1 x 6000 scaled to 0 x 2800, fails.
    const struct {
        Integer mw, mh, w, h;
        bool ok;
        Integer ow, oh;
    } cases[] = {
        {5600, 1400, -1, -1, true, 2800, 700},  // capped, the width leading
        {1400, 5600, -1, -1, true, 700, 2800},  // capped, the height leading
        {800, 600, 400, -1, true, 400, 300},
        {800, 600, -1, 300, true, 400, 300},
        {800, 600, 50, 70, true, 50, 70},
        {800, 600, -5, -5, true, 800, 600},
        {3000, 3000, -1, -1, true, 2800, 2800},
        {1, 6000, -1, -1, false, 0, 0},  // the width comes out 0 after capping
        {0, 0, -1, -1, false, 0, 0},
        {0, 0, -1, 100, false, 0, 0},  // no size to keep the proportions of
        {800, 600, 1, -1, false, 0, 0},  // the height comes out 0
    };
    for (const auto& c : cases) {
        // The -7 presets mean a successful case must write both outputs. They are compared only
        // when both sides agree on success.
        Integer w = -7, h = -7;
        const bool ok = ImgMetafileDrawSize(c.mw, c.mh, c.w, c.h, w, h);
        EXPECT_EQ(ok, c.ok) << c.mw << "x" << c.mh << " asked " << c.w << "x" << c.h;
        if (ok && c.ok) {
            EXPECT_EQ(w, c.ow);
            EXPECT_EQ(h, c.oh);
        }
    }
}

namespace {

// A placeable Windows metafile whose bounding box is Width x Height units at Inch units per inch,
// followed by a minimal metafile header.
std::string PlaceableWMF(int16_t Width, int16_t Height, uint16_t Inch) {
    // 22 bytes of placeable header, then 18 bytes of metafile header.
    std::string s(22 + 18, '\0');
    auto put16 = [&](size_t at, uint16_t v) {
        s[at] = char(v & 0xFF);
        s[at + 1] = char(v >> 8);
    };
    // The two halves of the placeable header's key, low half first.
    put16(0, 0xCDD7);
    put16(2, 0x9AC6);
    // The box's left and top at offsets 6 and 8 stay 0, so right and bottom are the width and
    // height. Units per inch follow at 14.
    put16(10, uint16_t(Width));
    put16(12, uint16_t(Height));
    put16(14, Inch);
    // Metafile type 1 and a header size of 9 words.
    put16(22, 1);
    put16(24, 9);
    return s;
}

// An enhanced metafile header whose frame is Width x Height hundredths of a millimetre.
std::string EnhancedMetafile(int32_t Width, int32_t Height) {
    // An 88-byte header with record type 1 and size 88. Its frame's right and bottom at offsets 32
    // and 36 are the size, the left and top stay 0, and the signature sits at 40.
    std::string s(88, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    put32(0, 1);
    put32(4, 88);
    put32(32, uint32_t(Width));
    put32(36, uint32_t(Height));
    put32(40, 0x464D4520);
    return s;
}

}  // namespace

TEST_F(ImagoIOTest, MetafilesLoadAtTheirSizeAndAreDrawn) {
    // The override shows up as DpiX after the load, while drawing sizes follow the screen's ppi.
    SetImgDefaultDpiOverride(123);
    const Integer ppi = ScreenPixelsPerInch();
    IO->SetBackground(clRed);
    // 2880 x 1440 units at 1440 per inch is 2 x 1 inches. The target comes out one pixel short on
    // each side, so at 96 ppi it is 191 x 95. Pixels not drawn show the red background.
    const std::string wmf = Write("pic.WMF", PlaceableWMF(2880, 1440, 1440));
    IO->LoadFromFile(wmf);
    EXPECT_FALSE(IO->GetAborting());
    EXPECT_EQ(Params().FileType, ioWMF);
    EXPECT_EQ(Params().FileName, wmf);
    EXPECT_EQ(Target->GetWidth(), 2 * ppi - 1);
    EXPECT_EQ(Target->GetHeight(), ppi - 1);
    EXPECT_EQ(Target->GetPixelFormat(), pf24bit);
    EXPECT_EQ(Params().Width, Target->GetWidth());
    EXPECT_EQ(Params().DpiX, 123);
    EXPECT_EQ(Px(Target.get(), 3, 3), ImgRGB(255, 0, 0));

    // Capped at 2800 pixels.
    IO->LoadFromFile(Write("big.wmf", PlaceableWMF(5600, 1400, Integer(ppi))));
    EXPECT_EQ(Target->GetWidth(), 2799);
    EXPECT_EQ(Target->GetHeight(), 699);

    // 2540 x 1270 hundredths of a millimetre is 1 x 0.5 inches. Asked for 400 wide with
    // proportions kept, that gives 400 x 200, less one on each side.
    const std::string emf = Write("pic.emf", EnhancedMetafile(2540, 1270));
    IO->LoadFromFileMetafile(emf, 400, -1);
    EXPECT_FALSE(IO->GetAborting());
    EXPECT_EQ(Params().FileType, ioEMF);
    EXPECT_EQ(Target->GetWidth(), 399);
    EXPECT_EQ(Target->GetHeight(), 199);

    // Asked for at size 0: failure, and the target stays as it was.
    Params().FileType = ioUnknown;
    IO->LoadFromFileMetafile(emf, 0, 100);
    EXPECT_TRUE(IO->GetAborting());
    EXPECT_FALSE(IO->GetLoadFailure().empty());
    EXPECT_EQ(Target->GetWidth(), 399);
    EXPECT_EQ(Params().FileType, ioUnknown);

    // Not a metafile at all: the framework's error reaches the caller, and the load keeps why.
    EXPECT_THROW(IO->LoadFromFile(Write("bad.wmf", "not a metafile at all")), EInvalidGraphic);
    EXPECT_TRUE(IO->GetAborting());
    EXPECT_EQ(IO->GetLoadFailure(), "This file is neither a Windows metafile nor an enhanced metafile.");
}

TEST_F(ImagoIOTest, MetafileDrawingsFillTheTarget) {
    // A blue disc in a 100 x 50 window of a metafile without a placeable header, which is sized
    // by that window; and an enhanced metafile with a blue right half, asked for at 200 wide.
    IO->SetBackground(clWhite);
    // The metafile has no placeable header, so its 100 x 50 window sets the size, giving 99 x 49.
    lumora_test::TWmfWriter w(false);
    w.WindowOrg(0, 0);
    w.WindowExt(100, 50);
    // 0xFF0000 as a Windows colour reference is blue, as the pixel checks expect. The centre lies
    // inside the disc, and the corner pixel shows the white background.
    w.Brush(BS_SOLID, 0xFF0000);
    w.Select(0);
    w.Ellipse(0, 0, 100, 50);
    const auto wb = w.Bytes();
    IO->LoadFromFile(Write("plain.wmf", std::string(wb.begin(), wb.end())));
    EXPECT_FALSE(IO->GetAborting());
    EXPECT_EQ(Target->GetWidth(), 99);
    EXPECT_EQ(Target->GetHeight(), 49);
    EXPECT_EQ(Px(Target.get(), 50, 25), ImgRGB(0, 0, 255));
    EXPECT_EQ(Px(Target.get(), 2, 2), ImgRGB(255, 255, 255));

    // The filled rectangle covers the right half of the 100-unit frame. At 200 wide, x 150 lies
    // inside it and x 50 does not.
    lumora_test::TEmfWriter e(TRect(0, 0, 100, 100));
    e.Brush(1, BS_SOLID, 0xFF0000);
    e.Select(1);
    e.Rectangle(50, 0, 100, 100);
    const auto eb = e.Bytes();
    IO->LoadFromFileMetafile(Write("half.emf", std::string(eb.begin(), eb.end())), 200, -1);
    EXPECT_FALSE(IO->GetAborting());
    EXPECT_EQ(Target->GetWidth(), 199);
    EXPECT_EQ(Px(Target.get(), 150, 100), ImgRGB(0, 0, 255));
    EXPECT_EQ(Px(Target.get(), 50, 100), ImgRGB(255, 255, 255));
}

// ---- attached to a view ------------------------------------------------------------------------

class ImagoIOViewTest : public ImagoIOTest {
protected:
    // The view's X and Y DPI differ so each axis can be checked on its own. Every image change of
    // the view is counted.
    void SetUp() override {
        ImagoIOTest::SetUp();
        uitest::Start();
        View = new TImagoView(nullptr);
        View->SetDPI(200, 201);
        View->OnImageChange = [this](TObject*) { ++ImageChanges; };
    }
    void TearDown() override {
        // A test may free the view itself and set it to null.
        if (View) View->Free();
        ImagoIOTest::TearDown();
    }
    TImagoView* View = nullptr;
    int ImageChanges = 0;
};

TEST_F(ImagoIOViewTest, LoadsIntoTheViewsBitmap) {
    // A view makes its bitmap the target. The parameters' defaults then take the view's DPI.
    IO->SetAttachedImago(View);
    EXPECT_EQ(IO->GetAttachedImago(), View);
    EXPECT_EQ(IO->GetAttachedBitmap(), View->GetBitmap());
    IO->GetParams()->SetDefaults();
    EXPECT_EQ(Params().DpiX, 200);
    EXPECT_EQ(Params().DpiY, 201);

    // The background is set through the view, so both report it.
    IO->SetBackground(clBlue);
    EXPECT_EQ(View->GetBackground(), clBlue);
    EXPECT_EQ(IO->GetBackground(), clBlue);

    // Stream loaders of some formats leave the view's resolution alone; file loaders apply it.
    const std::string image = fake::Bytes("BMfk", Source.get());
    TMemoryStream s;
    PutText(s, image);
    s.SetPosition(0);
    ImageChanges = 0;
    // A BMP stream load keeps the view's 200 DPI. The file load applies the fake file's DPI to
    // both axes, and each load raises exactly one image change.
    IO->LoadFromStreamBMP(&s);
    EXPECT_EQ(View->GetDpiX(), 200);
    EXPECT_TRUE(SamePixels(View->GetBitmap(), Source.get()));
    EXPECT_EQ(ImageChanges, 1);
    IO->LoadFromFileBMP(Write("a.bmp", image));
    EXPECT_EQ(View->GetDpiX(), fake::kDpi);
    EXPECT_EQ(View->GetDpiY(), fake::kDpi);
    EXPECT_EQ(ImageChanges, 2);
}

TEST_F(ImagoIOViewTest, DetachingAndTheViewGoingAway) {
    IO->SetAttachedImago(View);
    // Null while a view is attached changes nothing else.
    IO->SetAttachedBitmap(nullptr);
    EXPECT_EQ(IO->GetAttachedImago(), View);
    EXPECT_EQ(IO->GetAttachedBitmap(), View->GetBitmap());
    // A bare bitmap detaches the view.
    IO->SetAttachedImago(View);
    IO->SetAttachedBitmap(Target.get());
    EXPECT_EQ(IO->GetAttachedImago(), nullptr);
    EXPECT_EQ(IO->GetAttachedBitmap(), Target.get());
    // Once detached, the view's bitmap notices no longer change the component's target, and the
    // background is no longer passed to the view.
    View->NotifyBitmapChange();
    EXPECT_EQ(IO->GetAttachedBitmap(), Target.get());
    IO->SetBackground(clLime);
    EXPECT_NE(View->GetBackground(), clLime);

    // The view going away leaves no target.
    IO->SetAttachedImago(View);
    View->Free();
    View = nullptr;
    EXPECT_EQ(IO->GetAttachedImago(), nullptr);
    EXPECT_EQ(IO->GetAttachedBitmap(), nullptr);
    IO->SetAborting(false);
    IO->LoadFromFile(Write("a.jpg", fake::Bytes("\xFF\xD8\xFF\xE0", Source.get())));
    EXPECT_FALSE(IO->GetAborting());
    EXPECT_EQ(fake::Last().Calls, 0);
}

// Two components listen to one view. After the first is freed, a notice must still reach the
// second. After the second detaches (its target becomes null) and is freed, one more notice runs
// with no listener left.
TEST_F(ImagoIOViewTest, AFreedComponentLeavesNoListenerBehind) {
    TImagoIO* first = new TImagoIO(nullptr);
    TImagoIO* second = new TImagoIO(nullptr);
    first->SetAttachedImago(View);
    second->SetAttachedImago(View);
    first->Free();
    View->NotifyBitmapChange();
    EXPECT_EQ(second->GetAttachedBitmap(), View->GetBitmap());
    second->SetAttachedImago(nullptr);
    EXPECT_EQ(second->GetAttachedBitmap(), nullptr);
    second->Free();
    View->NotifyBitmapChange();
}

TEST_F(ImagoIOViewTest, LoadsIntoAnImageControlsPicture) {
    TImage* image = new TImage(nullptr);
    IO->SetAttachedImago(View);
    // Attaching an image control drops the view and targets the bitmap of the control's picture. A
    // load marks that bitmap modified.
    IO->SetAttachedTImage(image);
    EXPECT_EQ(IO->GetAttachedImago(), nullptr);
    EXPECT_EQ(IO->GetAttachedBitmap(), image->GetPicture()->GetBitmap());
    const std::string file = Write("a.jpg", fake::Bytes("\xFF\xD8\xFF\xE0", Source.get()));
    IO->LoadFromFile(file);
    EXPECT_FALSE(IO->GetAborting());
    EXPECT_TRUE(SamePixels(image->GetPicture()->GetBitmap(), Source.get()));
    EXPECT_TRUE(image->GetPicture()->GetBitmap()->GetModified());

    // The picture takes another graphic: the next load goes into its new bitmap.
    Bmp other = Make24(7, 7, ImagoPattern);
    // The picture's bitmap changes when it takes another graphic, and the next load still finds
    // the current one.
    image->GetPicture()->Assign(other.get());
    IO->LoadFromFile(file);
    EXPECT_TRUE(SamePixels(image->GetPicture()->GetBitmap(), Source.get()));

    // A view replaces the image control; the control going away leaves no target.
    IO->SetAttachedImago(View);
    EXPECT_EQ(IO->GetAttachedTImage(), nullptr);
    IO->SetAttachedTImage(image);
    image->Free();
    EXPECT_EQ(IO->GetAttachedTImage(), nullptr);
    EXPECT_EQ(IO->GetAttachedBitmap(), nullptr);
}
