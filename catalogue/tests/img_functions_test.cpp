// The image-utility component: loads by extension and by content, scaled JPEG decoding,
// thumbnails, saves that never damage the old file, conversions, resampling, properties, names
// and its messages.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <tuple>

#include "catalogue/img_functions.h"
#include "framework/atomic_file.h"
#include "framework/dialog_service.h"
#include "framework/graphics.h"
#include "framework/std_controls.h"
#include "framework/testing/ui_test.h"
#include "framework/tests/scratch_folder.h"
#include "framework/thread.h"
#include "imaging/dialogs/img_file_dialogs.h"
#include "imaging/formats/imago_io.h"
#include "imaging/formats/tests/gif_test_support.h"
#include "imaging/img_proc.h"
#include "platform/file_copy.h"
#include "platform/tests/file_fixture.h"

namespace {

// Reads a whole file as bytes; a missing or unreadable file gives an empty string, which the tests
// compare against the content saved before a failed save.
std::string ReadAll(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates or truncates Path and writes Data unchanged; an empty Data leaves a file of zero bytes,
// which is how the empty inputs are made.
void WriteAll(const std::string& Path, const std::string& Data) {
    std::ofstream out(Path, std::ios::binary);
    out << Data;
}

// A 24-bit picture with a smooth gradient and a few edges.
std::unique_ptr<TBitmap> Picture(Integer W, Integer H) {
    auto b = std::make_unique<TBitmap>();
    // Three bytes per pixel is what the 3 * x indexing below assumes.
    b->SetPixelFormat(pf24bit);
    b->SetSize(W, H);
    for (Integer y = 0; y < H; ++y) {
        auto* row = static_cast<Byte*>(b->ScanLine(y));
        for (Integer x = 0; x < W; ++x) {
            // Byte 0 runs from 0 at the left to 255 at the right, byte 1 likewise from top to
            // bottom, and byte 2 alternates 40 and 200 in cells 7 wide and 5 high, so scaling and
            // filtering change the data visibly. The W > 1 guard keeps a one-pixel side from
            // dividing by zero; for W = 40, x = 39 gives 39 * 255 / 39 = 255.
            row[3 * x] = Byte(x * 255 / (W > 1 ? W - 1 : 1));
            row[3 * x + 1] = Byte(y * 255 / (H > 1 ? H - 1 : 1));
            row[3 * x + 2] = Byte(((x / 7 + y / 5) % 2) ? 200 : 40);
        }
    }
    return b;
}

// Collects only the first 3 * width bytes of each row, so two 24-bit bitmaps compare by their
// pixel bytes and nothing else in the row.
std::vector<Byte> Pixels(TBitmap* B) {
    std::vector<Byte> p;
    for (Integer y = 0; y < B->GetHeight(); ++y) {
        const auto* row = static_cast<const Byte*>(B->ScanLine(y));
        p.insert(p.end(), row, row + 3 * B->GetWidth());
    }
    return p;
}

class ImgFunctionsTest : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        // A fresh component for each test, so a background, a quality or an abort flag set by one
        // test does not reach the next.
        f = new TImgFunctions(nullptr);
    }
    void TearDown() override {
        // Cleared even when a test stopped before clearing it, so a throwing hook cannot reach the
        // next test's saves.
        SetAtomicWriteHookForTesting(nullptr);
        f->Free();
        ScratchFolderTest::TearDown();
    }
    // Saves a W x H picture under Name (by its extension) and returns the path.
    std::string Save(const std::string& Name, Integer W, Integer H) {
        auto b = Picture(W, H);
        const std::string path = dir_ + Name;
        // EXPECT rather than ASSERT, so the path comes back even after a failed save; the
        // extension of Name picks the format, and the quality is 90.
        EXPECT_TRUE(f->SaveBitmapToFile(b.get(), path, false, false, 90)) << Name;
        return path;
    }

    // The picture of a load on this thread.
    void LoadHere(TBitmap* Here, const std::string& Path) {
        // The caller's bitmap is attached only for this load and detached after it, so the io
        // never keeps pointing at a bitmap that goes out of scope.
        f->GetIO()->SetAttachedBitmap(Here);
        f->LoadIOFromFile(f->GetIO(), Path, false);
        f->GetIO()->SetAttachedBitmap(nullptr);
    }

    TImgFunctions* f = nullptr;
};

TEST_F(ImgFunctionsTest, FalseExtensionsLoadByContentOnlyWithTheRetry) {
    const std::string jpeg = Save("photo.jpg", 40, 30);
    const std::string disguised = dir_ + "a.lm";
    // The JPEG bytes now sit under an extension the component treats as false, so a load by name
    // alone cannot work.
    ASSERT_EQ(rename(jpeg.c_str(), disguised.c_str()), 0);

    TBitmap b;
    f->GetIO()->SetAttachedBitmap(&b);
    // Without the retry flag the false extension fails quietly; LoadIOFromFile reports the same
    // case by throwing.
    EXPECT_FALSE(f->TryLoadIOFromFile(f->GetIO(), disguised, false));
    EXPECT_THROW(f->LoadIOFromFile(f->GetIO(), disguised, false), Exception);
    // With the retry the format is found from the content; FileType 3 is "JPEG Image" in the name
    // table tested below.
    EXPECT_TRUE(f->TryLoadIOFromFile(f->GetIO(), disguised, true));
    EXPECT_EQ(b.GetWidth(), 40);
    EXPECT_EQ(f->GetIO()->GetParams()->FileType, 3);
    f->GetIO()->SetAttachedBitmap(nullptr);

    TBitmap g;
    // LoadGraphic attaches and detaches the bitmap itself, and it finds the format by content here
    // as well.
    EXPECT_TRUE(f->LoadGraphic(&g, disguised, false));
    EXPECT_EQ(g.GetHeight(), 30);
    EXPECT_EQ(f->GetIO()->GetAttachedBitmap(), nullptr);
    EXPECT_EQ(f->GetFormatExtension(disguised), ".jpg");
    // The match ignores case.
    EXPECT_TRUE(f->IsFalseExtension("x.QLVX"));
    EXPECT_FALSE(f->IsFalseExtension("x.l"));   // a part of ".LM" is not the item
    EXPECT_FALSE(f->IsFalseExtension("noext"));
}

// What a load shows: the transparent pixels of a GIF of one frame show the component's background
// (a view's own), as an animation's do, not the transparent index's colour; an icon file shows its
// largest, deepest entry, not the first its directory lists.
TEST_F(ImgFunctionsTest, TransparencyShowsTheBackgroundAndIconsTheirLargestEntry) {
    giftest::TInstalledCoders coders;
    // The frame's indices are 0, 1, 1, 0; the checks below expect index 0 in the palette's red and
    // index 1 replaced by the background, not the palette's blue.
    giftest::TGifBuilder gif("GIF89a", 4, 1, 1, {{255, 0, 0}, {0, 0, 255}});
    gif.Control(1, 0, 1).Image(0, 0, 4, 1, {0, 1, 1, 0}, 2).Trailer();
    WriteAll(dir_ + "one.gif", std::string(gif.Bytes.begin(), gif.Bytes.end()));
    // Two entries: 2 x 2 at 4 bits first, then 4 x 4 at 24 bits.
    std::string icon("\0\0\1\0\2\0", 6);
    // The entry sizes as the loop below writes them. Small is a 40-byte header, a 16-colour
    // palette of 4 bytes each, 2 rows of 4 bytes of 4-bit pixels and 2 rows of 4 bytes of mask:
    // 120 in all. Large is the header, 4 rows of 12 bytes of 24-bit pixels and 4 rows of 4-byte
    // mask: 104.
    const size_t small = 40 + 16 * 4 + 2 * 4 + 2 * 4, large = 40 + 4 * 12 + 4 * 4;
    auto le = [](std::string& Out, uint32_t V, int Bytes) {
        for (int i = 0; i < Bytes; ++i) Out += char(V >> (8 * i));
    };
    // Images start after the 6-byte file header and the two 16-byte directory entries. The first
    // starts at 38 and the second at 38 + 120 = 158.
    for (const auto& [side, bits, size, at] :
         {std::tuple{2, 4, small, size_t(6 + 32)}, std::tuple{4, 24, large, 6 + 32 + small}}) {
        // Width, height, a colour count of 16 for the 4-bit entry only, and a zero reserved byte,
        // packed into one little-endian value; the next value holds 1 plane and the bit count.
        le(icon, uint32_t(side | side << 8 | (bits == 4 ? 16 << 16 : 0)), 4);
        le(icon, 1 | uint32_t(bits) << 16, 4);
        le(icon, uint32_t(size), 4);
        le(icon, uint32_t(at), 4);
    }
    for (const auto& [side, bits] : {std::pair{2, 4}, std::pair{4, 24}}) {
        // Each image header gives the height doubled, side * 2, because icon images count the mask
        // rows with the pixel rows. The 24 zero bytes bring the header to 40.
        le(icon, 40, 4), le(icon, uint32_t(side), 4), le(icon, uint32_t(side * 2), 4),
            le(icon, 1 | uint32_t(bits) << 16, 4);
        icon.append(24, '\0');
        if (bits == 4) icon.append(16 * 4, '\0');
        // 4-bit pixels are all palette entry 0, and 24-bit pixels are 200 in every byte, which
        // reads back below as 0xC8C8C8.
        icon.append(size_t(side) * size_t(bits == 4 ? 4 : 12), char(bits == 4 ? 0 : 200));
        icon.append(size_t(side) * 4, '\0');
    }
    WriteAll(dir_ + "two.ico", icon);

    // A green background, so a shown pixel can be told apart from both palette colours.
    f->GetIO()->SetBackground(TColor(0x00FF00));
    TBitmap shown;
    ASSERT_TRUE(f->LoadGraphic(&shown, dir_ + "one.gif", false));
    ASSERT_EQ(shown.GetWidth(), 4);
    EXPECT_EQ(ColorToRGB(shown.GetCanvas()->GetPixels(0, 0)), ColorToRGB(clRed));
    EXPECT_EQ(ColorToRGB(shown.GetCanvas()->GetPixels(1, 0)), ColorToRGB(TColor(0x00FF00)));
    ASSERT_TRUE(f->LoadGraphic(&shown, dir_ + "two.ico", false));
    EXPECT_EQ(shown.GetWidth(), 4);
    // Only the 24-bit entry holds pixels of 200. This grey shows that the larger entry was chosen
    // even though the directory lists the small one first.
    EXPECT_EQ(ColorToRGB(shown.GetCanvas()->GetPixels(1, 1)), ColorToRGB(TColor(0xC8C8C8)));
    // The largest entry damaged (a header no bitmap has) or cut short: the next best, which reads
    // whole, is shown.
    std::string damaged = icon;
    // The first byte of the large entry's header, its size field, goes from 40 to 7.
    damaged[6 + 32 + small] = 7;
    WriteAll(dir_ + "damaged.ico", damaged);
    // Dropping 20 bytes cuts away the large entry's 16-byte mask and the end of its pixels.
    WriteAll(dir_ + "cut.ico", icon.substr(0, icon.size() - 20));
    for (const char* name : {"damaged.ico", "cut.ico"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(f->LoadGraphic(&shown, dir_ + name, false));
        // Width 2: the loader fell back to the small entry.
        EXPECT_EQ(shown.GetWidth(), 2);
    }
}

TEST_F(ImgFunctionsTest, SavingUnderAFalseExtensionKeepsTheExistingFormat) {
    auto b = Picture(20, 10);
    // A false extension on a file that does not exist leaves no format to keep, so the save fails
    // and creates nothing.
    EXPECT_FALSE(f->SaveBitmapToFile(b.get(), dir_ + "new.lm", false, false, 0));
    EXPECT_FALSE(FileExists(dir_ + "new.lm"));

    const std::string png = Save("p.png", 8, 8);
    const std::string disguised = dir_ + "p.x";
    ASSERT_EQ(rename(png.c_str(), disguised.c_str()), 0);
    // The existing file's PNG format wins over the name; the new width of 20 shows the content was
    // replaced.
    EXPECT_TRUE(f->SaveBitmapToFile(b.get(), disguised, false, false, 0));
    EXPECT_EQ(f->GetFormatExtension(disguised), ".png");
    TImageProperties p;
    ASSERT_TRUE(f->GetImageFileProperties(disguised, p));
    EXPECT_EQ(p.Width, 20);

    // AsJPEG writes JPEG whatever the name.
    EXPECT_TRUE(f->SaveGraphicAsJPEG(b.get(), dir_ + "j.bmp", false, false, 75));
    EXPECT_EQ(f->GetFormatExtension(dir_ + "j.bmp"), ".jpg");
    // The quality passed in is the one recorded in the io's parameters.
    EXPECT_EQ(f->GetIO()->GetParams()->JPEGQuality, 75);
    // Called directly, the save by detected format throws on a missing target, where the Save
    // functions above return false.
    EXPECT_THROW(f->SaveByDetectedFormat(f->GetIO(), dir_ + "missing.lm"), Exception);
}

TEST_F(ImgFunctionsTest, AFailedOrAbortedSaveLeavesTheOldFile) {
    const std::string path = Save("keep.png", 16, 16);
    const std::string before = ReadAll(path);
    auto b = Picture(64, 48);

    // The write stops once the new content is complete, before it takes the name: a crash, and
    // a name that cannot be given (the folder went away meanwhile).
    SetAtomicWriteHookForTesting([](const std::string&) { throw std::runtime_error("crash"); });
    // The hook runs once the new content is complete; its exception becomes a false result, and
    // the old bytes stay.
    EXPECT_FALSE(f->SaveBitmapToFile(b.get(), path, false, false, 0));
    EXPECT_EQ(ReadAll(path), before);
    const std::string folder = ExcludeTrailingPathDelimiter(dir_), away = folder + "-away";
    // This hook moves the whole scratch folder away, so the new file has no folder to take its
    // name in.
    SetAtomicWriteHookForTesting([&](const std::string&) { ASSERT_EQ(rename(folder.c_str(), away.c_str()), 0); });
    EXPECT_FALSE(f->SaveBitmapToFile(b.get(), path, false, false, 0));
    // Moved back at once so the next save can find the file. The hook is still set, so the next
    // save moves the folder away again, which is why it is moved back a second time.
    ASSERT_EQ(rename(away.c_str(), folder.c_str()), 0);
    f->GetIO()->SetAttachedBitmap(b.get());
    // SaveIOToFile reports the same failure by throwing rather than returning false.
    EXPECT_THROW(f->SaveIOToFile(f->GetIO(), path, 0), Exception);
    ASSERT_EQ(rename(away.c_str(), folder.c_str()), 0);
    f->GetIO()->SetAttachedBitmap(nullptr);
    SetAtomicWriteHookForTesting(nullptr);
    EXPECT_EQ(ReadAll(path), before);

    // Aborted half-way by a progress handler: nothing is written at all.
    f->GetIO()->OnProgress = [this](TObject*, Integer per) {
        if (per > 0) f->GetIO()->SetAborting(true);
    };
    EXPECT_FALSE(f->SaveBitmapToFile(b.get(), path, true, false, 0));
    EXPECT_EQ(ReadAll(path), before);
    std::vector<std::string> names;
    TSearchRec sr;
    // Lists the folder, skipping "." and "..", to show that no temporary or partial file was left
    // behind.
    if (FindFirst(dir_ + "*", faAnyFile, sr) == 0) {
        do
            if (sr.Name != "." && sr.Name != "..") names.push_back(sr.Name);
        while (FindNext(sr) == 0);
        FindClose(sr);
    }
    // The old file alone: neither the crash nor the failures left anything behind.
    EXPECT_EQ(names, std::vector<std::string>{"keep.png"});
}

// A save onto a full file system fails and keeps the old file byte for byte, whether it replaces
// the file at once or puts the new one beside it for the overwrite question.
class ImgFunctionsFullDiskTest : public FileTest {};

TEST_F(ImgFunctionsFullDiskTest, ASaveOntoAFullFileSystemKeepsTheOldFile) {
    const std::string folder = dir_ + "small/";
    // WithTmpfs gives the lambda a 64 KB file system at folder and returns the lambda's result.
    // The codes 10 to 15 name the step that went wrong, and a negative result means the file
    // system was refused.
    const int result = WithTmpfs(folder, 64, [&] {
        auto* f = new TImgFunctions(nullptr);
        auto small = Picture(8, 8);
        const std::string path = folder + "keep.bmp";
        // A small bitmap first, so there is an old file to keep.
        if (!f->SaveBitmapToFile(small.get(), path, false, false, 0)) return 10;
        const std::string before = ReadAll(path);
        auto big = Picture(400, 300);  // 360 KB as a bitmap, on 64 KB
        // Replacing the file directly must fail and leave the old bytes.
        if (f->SaveBitmapToFile(big.get(), path, false, false, 0)) return 11;
        if (ReadAll(path) != before) return 12;
        TImagoIO* io = f->GetIO();
        io->SetAttachedBitmap(big.get());
        TMemoryStream data;
        // Encoding happens in memory only: 400 x 300 x 3 = 360000 bytes of pixels, more than the
        // file system holds.
        if (!f->EncodeIOForFile(io, path, 0, data) || data.GetSize() < 360000) return 13;
        try {
            // The file is put beside the old one instead of replacing it; writing it must throw,
            // and reaching the return below means it did not.
            TPendingFile pending(path);
            pending.Write(std::string_view(static_cast<const char*>(data.GetMemory()), size_t(data.GetSize())));
            return 14;
        } catch (const Exception&) {
        }
        io->SetAttachedBitmap(nullptr);
        // After the pending file is gone, the old file still reads as before.
        if (ReadAll(path) != before) return 15;
        f->Free();
        return 0;
    });
    if (result < 0) GTEST_SKIP() << "the system refuses a private tmpfs";
    EXPECT_EQ(result, 0);
}

TEST_F(ImgFunctionsTest, EncodingForANameTakesTheWriterOfItsExtension) {
    auto b = Picture(6, 4);
    TImagoIO* io = f->GetIO();
    io->SetAttachedBitmap(b.get());
    const struct {
        const char* Name;
        const char* Magic;  // null: no writer
    } cases[] = {{"a.PNG", "\x89PNG"}, {"a.jpe", "\xFF\xD8"}, {"a.rle", "BM"}, {"a.ico", nullptr}, {"a", nullptr}};
    for (const auto& c : cases) {
        TMemoryStream data;
        // True only when a writer exists; without one the stream stays empty.
        EXPECT_EQ(f->EncodeIOForFile(io, dir_ + c.Name, 0, data), c.Magic != nullptr) << c.Name;
        const std::string bytes(static_cast<const char*>(data.GetMemory()), size_t(data.GetSize()));
        if (c.Magic)
            EXPECT_EQ(bytes.rfind(c.Magic, 0), 0u) << c.Name;
        else
            EXPECT_TRUE(bytes.empty()) << c.Name;
    }
    // A false extension writes the format of the file already there.
    const std::string png = Save("p.png", 8, 8);
    ASSERT_EQ(rename(png.c_str(), (dir_ + "p.x").c_str()), 0);
    io->SetAttachedBitmap(b.get());
    TMemoryStream data;
    ASSERT_TRUE(f->EncodeIOForFile(io, dir_ + "p.x", 0, data));
    // Only the first four bytes are read: the start of the PNG signature.
    EXPECT_EQ(std::string(static_cast<const char*>(data.GetMemory()), 4), "\x89PNG");
    io->SetAttachedBitmap(nullptr);
}

TEST_F(ImgFunctionsTest, BadInputFailsWithTheBitmapDetached) {
    const std::string jpeg = Save("good.jpg", 32, 32);
    const std::string data = ReadAll(jpeg);
    // Each name fails in its own way: zero bytes, a JPEG cut to 20 bytes, 500 bytes of 0xFF, an
    // empty file under a false extension, a FIFO, a directory, and a path that does not exist.
    WriteAll(dir_ + "empty.png", "");
    WriteAll(dir_ + "cut.jpg", data.substr(0, 20));
    WriteAll(dir_ + "junk.gif", std::string(500, '\xff'));
    WriteAll(dir_ + "tiny.lm", "");
    ASSERT_EQ(mkfifo((dir_ + "pipe.png").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((dir_ + "folder.png").c_str(), 0755), 0);
    for (const char* name : {"empty.png", "cut.jpg", "junk.gif", "tiny.lm", "pipe.png", "folder.png", "none.png"}) {
        SCOPED_TRACE(name);
        TBitmap b;
        EXPECT_FALSE(f->LoadGraphic(&b, dir_ + name, false));
        // A failed load still detaches the bitmap.
        EXPECT_EQ(f->GetIO()->GetAttachedBitmap(), nullptr);
        EXPECT_FALSE(f->LoadThumbnail(&b, dir_ + name, false, true, 90, 75));
        EXPECT_FALSE(f->LoadGraphicAtSize(&b, dir_ + name, false, 90, 75));
        TImageProperties p;
        // Preset so the check below shows that a failed read resets the properties rather than
        // leaving them as they were.
        p.Width = 5;
        EXPECT_FALSE(f->GetImageFileProperties(dir_ + name, p));
        EXPECT_EQ(p.Width, 0);
        EXPECT_EQ(p.FileTypeText, "");
        // The start of a JPEG still shows what it is.
        EXPECT_EQ(f->GetFormatExtension(dir_ + name), std::string(name) == "cut.jpg" ? ".jpg" : "");
    }
    // The low-level load by detected format throws on the FIFO, where LoadGraphic returned false.
    EXPECT_THROW(f->LoadByDetectedFormat(f->GetIO(), dir_ + "pipe.png"), Exception);
}

TEST_F(ImgFunctionsTest, OffThreadLoadsGiveThePictureOfALoadHereWhileTheLoopTurns) {
    for (const char* name : {"photo.jpg", "photo.png", "photo.tif", "photo.bmp", "photo.pcx"}) {
        SCOPED_TRACE(name);
        // 300 x 200 in each format that Save writes, chosen by the extension.
        const std::string path = Save(name, 300, 200);
        TBitmap here;
        // A load on this thread gives the reference pixels.
        LoadHere(&here, path);

        TBitmap there;
        // A 1 x 1 target makes any early write visible: the width read during the load must still
        // be 1.
        there.SetSize(1, 1);
        auto* io = new TImagoIO(nullptr);
        io->SetAttachedBitmap(&there);
        bool allHere = true;
        // Records whether every progress event ran on the main thread.
        io->OnProgress = [&](TObject*, Integer) { allHere = allHere && IsMainThread(); };
        // The decoding thread begins only once this thread has run a call it handed over, which
        // it can do only while its loop turns; the target is untouched until the picture is ready.
        Integer widthMeanwhile = -1;
        // Synchronize blocks until the main thread's loop runs the lambda, so the width is read
        // before the decode is allowed to start.
        TImgFunctions::SetOffThreadHookForTesting(
            [&] { TThread::Synchronize(nullptr, [&] { widthMeanwhile = there.GetWidth(); }); });
        EXPECT_NO_THROW(f->LoadIOFromFileOffThread(io, path));
        TImgFunctions::SetOffThreadHookForTesting(nullptr);
        EXPECT_EQ(widthMeanwhile, 1);
        EXPECT_TRUE(allHere);
        // The pixels match the load here byte for byte.
        EXPECT_EQ(Pixels(&there), Pixels(&here));
        EXPECT_EQ(io->GetParams()->FileName, path);
        // The file type recorded is the same as the reference load's.
        EXPECT_EQ(io->GetParams()->FileType, f->GetIO()->GetParams()->FileType);
        EXPECT_FALSE(io->GetAborting());
        io->Free();
    }
}

TEST(ImgFunctionsRules, AScreenCopyIsTheSmallestReductionThatStillCoversThePictureFitted) {
    const struct {
        Integer W, H, BoxW, BoxH, Reduction;
    } cases[] = {
        {4000, 3000, 1000, 750, 4},  // exactly a quarter
        {4000, 3000, 1001, 751, 2},  // a pixel more than a quarter holds
        {4000, 3000, 500, 1000, 8},  // fitted by its width: 500 x 375
        {4001, 3001, 1000, 750, 4},  // rounded up as the decoder does: 1001 x 751
        {4000, 3000, 1999, 1600, 2},  // fitted: 1999 x 1499
        {4000, 3000, 2001, 1600, 1},  // fitted: 2000 x 1500 needs the whole
        {800, 600, 800, 600, 1},  // fits the box: no copy
        {800, 600, 0, 600, 1},  // no box
        {0, 600, 100, 100, 1},  // no picture
        {3000, 4000, 190, 140, 8},  // upright: 105 x 140
    };
    // For example, 3000 x 4000 fitted in 190 x 140 is 105 x 140; an eighth, 375 x 500, still
    // covers it. In the same way, 4000 x 3000 in 500 x 1000 fits as 500 x 375, which an eighth
    // matches exactly.
    for (const auto& c : cases)
        EXPECT_EQ(TImgFunctions::ScreenCopyReduction(c.W, c.H, c.BoxW, c.BoxH), c.Reduction)
            << c.W << "x" << c.H << " in " << c.BoxW << "x" << c.BoxH;
}

// A JPEG larger than the box comes first as a copy reduced for the screen, handed over while the
// whole picture is not yet decoded; the load still gives the whole picture. A picture that fits
// the box and a file of another format come whole only.
TEST_F(ImgFunctionsTest, OffThreadLoadsHandAScreenCopyOverBeforeTheWholePicture) {
    const std::string path = Save("big.jpg", 800, 600);
    TBitmap here;
    LoadHere(&here, path);

    TBitmap there;
    there.SetSize(1, 1);
    auto* io = new TImagoIO(nullptr);
    io->SetAttachedBitmap(&there);
    // Set in OnCopy on the main thread and read by the hook while the decode waits, hence atomic.
    std::atomic<bool> given{false};
    std::shared_ptr<TBitmap> copy;
    Integer fullW = 0, fullH = 0, targetWidthAtCopy = -1;
    TScreenCopyRequest request;
    // The box fits the 800 x 600 picture as about 186 x 140. An eighth, 100 x 75, would not cover
    // that, so a quarter, 200 x 150, is chosen.
    request.BoxWidth = 190;
    request.BoxHeight = 140;
    request.OnCopy = [&](std::shared_ptr<TBitmap> Copy, Integer W, Integer H, Integer Rows) {
        EXPECT_TRUE(IsMainThread());
        // Partial copies, with fewer rows than the copy's height, are ignored; only the whole copy
        // is kept.
        if (Rows < Copy->GetHeight()) return;
        copy = std::move(Copy);
        fullW = W;
        fullH = H;
        // A width still of 1 here shows the copy arrived before the whole picture reached the
        // target.
        targetWidthAtCopy = there.GetWidth();
        given = true;
    };
    // The whole picture waits until the copy is in this thread's hands.
    TImgFunctions::SetOffThreadHookForTesting([&] {
        // Up to 30000 turns, each waiting for the main loop to run an empty call, until the copy
        // has arrived; the bound keeps a missing copy from hanging the test.
        for (int turn = 0; turn < 30000 && !given.load(); ++turn) TThread::Synchronize(nullptr, [] {});
    });
    EXPECT_NO_THROW(f->LoadIOFromFileOffThread(io, path, request));
    TImgFunctions::SetOffThreadHookForTesting(nullptr);
    ASSERT_TRUE(copy);
    EXPECT_EQ(targetWidthAtCopy, 1);
    EXPECT_EQ(fullW, 800);
    EXPECT_EQ(fullH, 600);
    EXPECT_EQ(copy->GetWidth(), 200);  // a quarter covers 186 x 140
    EXPECT_EQ(copy->GetHeight(), 150);
    EXPECT_EQ(Pixels(&there), Pixels(&here));
    // The io's parameters give the full size, not the copy's.
    EXPECT_EQ(io->GetParams()->Width, 800);

    copy.reset();
    const std::string png = Save("big.png", 800, 600);
    // A box as large as the picture asks for no copy.
    request.BoxWidth = 800;
    request.BoxHeight = 600;
    // The size comes from the header all the same.
    std::vector<std::pair<Integer, Integer>> sizes;
    request.OnSize = [&](Integer W, Integer H) { sizes.emplace_back(W, H); };
    // Clears any abort flag on the reused io before the next load.
    io->SetAborting(false);
    // The JPEG again: no copy, yet OnSize reports its size once.
    EXPECT_NO_THROW(f->LoadIOFromFileOffThread(io, path, request));
    EXPECT_EQ(sizes, (std::vector<std::pair<Integer, Integer>>{{800, 600}}));
    request.BoxWidth = 100;
    // A PNG gets no screen copy even with a smaller box, and the target gets the whole 800-pixel
    // picture.
    EXPECT_NO_THROW(f->LoadIOFromFileOffThread(io, png, request));
    EXPECT_FALSE(copy);
    EXPECT_EQ(there.GetWidth(), 800);
    io->Free();
}

// Before the screen copy is whole, its rows come as they are decoded: in growing numbers, in one
// bitmap, each time the whole copy's top rows. A file that records an orientation is turned only
// once read whole: its copy comes whole only, upright.
TEST_F(ImgFunctionsTest, AScreenCopysRowsComeAsTheyAreDecodedUnlessThePictureIsTurned) {
    const std::string path = Save("big.jpg", 1600, 1200);
    std::string turnedData = ReadAll(path);
    // An Exif block after the start of image: one directory entry, Orientation (274) 6.
    const Byte exif[] = {0xFF, 0xE1, 0,   34,  // marker, length
                         'E',  'x',  'i', 'f', 0, 0,  // Exif
                         'I',  'I',  42,  0,   8, 0, 0, 0,  // TIFF header, directory at 8
                         1,    0,  // one entry
                         0x12, 1,    3,   0,   1, 0, 0, 0, 6, 0, 0, 0,  // Orientation, SHORT, 1, 6
                         0,    0,    0,   0};  // no next directory
    // Inserted at offset 2, just after the JPEG's two-byte start-of-image marker.
    turnedData.insert(2, reinterpret_cast<const char*>(exif), sizeof exif);
    WriteAll(dir_ + "turned.jpg", turnedData);

    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "turned" : "upright");
        TBitmap there;
        auto* io = new TImagoIO(nullptr);
        io->SetAttachedBitmap(&there);
        struct TGiven {
            std::shared_ptr<TBitmap> Copy;
            Integer Rows;
            std::vector<Byte> Top;
        };
        std::vector<TGiven> given;
        // Written by OnCopy on the main thread and read by the rows hook during the decode, hence
        // atomic.
        std::atomic<Integer> rowsSeen{0};
        Integer sizesBeforeRows = 0;
        TScreenCopyRequest request;
        request.BoxWidth = 190;
        request.BoxHeight = 140;
        request.OnSize = [&](Integer W, Integer H) {
            EXPECT_EQ(W, turned ? 1200 : 1600);
            EXPECT_EQ(H, turned ? 1600 : 1200);
            // Counts size reports that come before the first copy; exactly one is expected.
            if (given.empty()) ++sizesBeforeRows;
        };
        request.OnCopy = [&](std::shared_ptr<TBitmap> Copy, Integer W, Integer H, Integer Rows) {
            EXPECT_TRUE(IsMainThread());
            EXPECT_EQ(W, turned ? 1200 : 1600);
            EXPECT_EQ(H, turned ? 1600 : 1200);
            TGiven g{Copy, Rows, {}};
            // The rows are copied out now, because the shared bitmap keeps filling after this call
            // returns.
            for (Integer y = 0; y < Rows; ++y) {
                const auto* row = static_cast<const Byte*>(Copy->ScanLine(y));
                g.Top.insert(g.Top.end(), row, row + 3 * Copy->GetWidth());
            }
            given.push_back(std::move(g));
            rowsSeen = Rows;
        };
        // Each batch waits until this thread has had it.
        TImgFunctions::SetCopyRowsHookForTesting([&](Integer Rows) {
            // Each batch of rows waits, for at most 30000 loop turns, until OnCopy has recorded at
            // least that many rows.
            for (int turn = 0; turn < 30000 && rowsSeen.load() < Rows; ++turn) TThread::Synchronize(nullptr, [] {});
        });
        EXPECT_NO_THROW(f->LoadIOFromFileOffThread(io, dir_ + (turned ? "turned.jpg" : "big.jpg"), request));
        TImgFunctions::SetCopyRowsHookForTesting(nullptr);
        io->Free();
        EXPECT_EQ(sizesBeforeRows, 1);
        ASSERT_FALSE(given.empty());
        TBitmap* whole = given.back().Copy.get();
        // Orientation 6 swaps the sides: the picture reads as 1200 x 1600, and its quarter copy is
        // 150 x 200.
        ASSERT_EQ(whole->GetWidth(), turned ? 150 : 200);
        ASSERT_EQ(whole->GetHeight(), turned ? 200 : 150);
        EXPECT_EQ(given.back().Rows, whole->GetHeight());
        if (turned) {
            // A turned picture's copy comes once, already whole.
            EXPECT_EQ(given.size(), 1u);
            continue;
        }
        ASSERT_GE(given.size(), 3u);
        const std::vector<Byte>& all = given.back().Top;
        for (size_t i = 0; i + 1 < given.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(given[i].Copy, given[0].Copy);
            EXPECT_GT(given[i].Rows, i ? given[i - 1].Rows : 0);
            EXPECT_LT(given[i].Rows, whole->GetHeight());
            // Each partial delivery's rows must equal the first bytes of the final copy, so rows
            // once delivered are not changed later.
            EXPECT_TRUE(std::equal(given[i].Top.begin(), given[i].Top.end(), all.begin()));
        }
    }
}

TEST_F(ImgFunctionsTest, OffThreadLoadsFailAsLoadsHereDo) {
    const std::string good = Save("good.jpg", 800, 600);
    WriteAll(dir_ + "cut.jpg", ReadAll(good).substr(0, 20));
    // Bad files, and a load the user-interface thread aborts before the decode begins.
    for (const char* name : {"cut.jpg", "none.png", "good.jpg"}) {
        SCOPED_TRACE(name);
        TBitmap b;
        auto* io = new TImagoIO(nullptr);
        io->SetAttachedBitmap(&b);
        // Only for the good file, the hook aborts from the main thread before decoding begins, so
        // even a valid file must throw.
        if (std::string(name) == "good.jpg")
            TImgFunctions::SetOffThreadHookForTesting(
                [&] { TThread::Synchronize(nullptr, [&] { io->SetAborting(true); }); });
        EXPECT_THROW(f->LoadIOFromFileOffThread(io, dir_ + name), Exception);
        TImgFunctions::SetOffThreadHookForTesting(nullptr);
        if (std::string(name) == "good.jpg") {
            EXPECT_TRUE(io->GetAborting());
        }
        if (std::string(name) == "none.png") {
            // A missing file leaves the target empty.
            EXPECT_TRUE(b.GetEmpty());
        }
        io->Free();
    }
}

TEST_F(ImgFunctionsTest, ScaledJPEGDecoding) {
    const std::string jpeg = Save("photo.JPG", 1600, 1200);
    struct Case {
        Integer W, H, OutW, OutH;
    };
    // The area nearest the box: 90 x 75 asks for an eighth, 700 x 500 for a half; a side below 1
    // decodes in full.
    for (const Case& c : {Case{90, 75, 200, 150}, Case{700, 500, 800, 600}, Case{100, 0, 1600, 1200},
                          Case{1600, 1200, 1600, 1200}}) {
        TBitmap b;
        EXPECT_TRUE(f->LoadGraphicAtSize(&b, jpeg, false, c.W, c.H));
        EXPECT_EQ(b.GetWidth(), c.OutW) << c.W << "x" << c.H;
        EXPECT_EQ(b.GetHeight(), c.OutH) << c.W << "x" << c.H;
    }
    // A scaled decode leaves later loads at full size.
    TBitmap full;
    // A full-size result here shows that the scale of the last scaled load was not kept.
    EXPECT_TRUE(f->LoadGraphic(&full, jpeg, false));
    EXPECT_EQ(full.GetWidth(), 1600);
}

TEST_F(ImgFunctionsTest, ThumbnailsFitTheBoxEnlargingSmallPictures) {
    struct Case {
        const char* Name;
        Integer W, H, BoxW, BoxH, OutW, OutH;
    };
    // Traced: 160 x 80 in 90 x 75 is limited by width to 90 x 45. 10 x 20 is enlarged by 75 / 20
    // to 37.5 x 75, rounded to 38. 1600 x 1200 becomes 90 x 67.5, rounded to 68.
    for (const Case& c : {Case{"wide.png", 160, 80, 90, 75, 90, 45}, Case{"small.bmp", 10, 20, 90, 75, 38, 75},
                          Case{"big.jpg", 1600, 1200, 90, 75, 90, 68}}) {
        SCOPED_TRACE(c.Name);
        const std::string path = Save(c.Name, c.W, c.H);
        TBitmap b;
        ASSERT_TRUE(f->LoadThumbnail(&b, path, false, true, c.BoxW, c.BoxH));
        EXPECT_EQ(b.GetWidth(), c.OutW);
        EXPECT_EQ(b.GetHeight(), c.OutH);
        const std::string thumb = dir_ + "t_" + c.Name + ".png";
        // The thumbnail file is written as PNG because of its name, then read back for its width.
        f->CreateThumbnailFile(path, thumb, false, true, 0, c.BoxW, c.BoxH);
        TImageProperties p;
        ASSERT_TRUE(f->GetImageFileProperties(thumb, p));
        EXPECT_EQ(p.Width, c.OutW);
    }
    // The file variant throws on a missing source.
    EXPECT_THROW(f->CreateThumbnailFile(dir_ + "none.png", dir_ + "t.png", false, true, 0, 90, 75), Exception);
}

TEST_F(ImgFunctionsTest, ResamplingPicksLanczosFromTenPixels) {
    auto reference = [](Integer W, Integer H, TResampleFilter Filter) {
        // The reference resamples a fresh copy of the same picture straight through the proc,
        // using the filter named.
        auto b = Picture(37, 23);
        TImagoProc p(nullptr);
        p.SetAttachedBitmap(b.get());
        p.Resample(W, H, Filter);
        p.SetAttachedBitmap(nullptr);
        return Pixels(b.get());
    };
    struct Case {
        Integer W, H;
        bool HighQuality;
        TResampleFilter Filter;
    };
    // With HighQuality, 8 x 9 uses no filter, while 8 x 10 and 10 x 3 use Lanczos3, so one side
    // reaching 10 is enough; without HighQuality there is no filter.
    for (const Case& c : {Case{8, 9, true, rfNone}, Case{8, 10, true, rfLanczos3}, Case{10, 3, true, rfLanczos3},
                          Case{8, 10, false, rfNone}}) {
        auto b = Picture(37, 23);
        ASSERT_TRUE(f->ResampleBitmap(b.get(), c.W, false, false, c.HighQuality, c.H));
        EXPECT_EQ(Pixels(b.get()), reference(c.W, c.H, c.Filter)) << c.W << "x" << c.H;
        // The resample leaves nothing attached to the proc.
        EXPECT_EQ(f->GetProc()->GetAttachedBitmap(), nullptr);
    }
    // The two filters must give different pixels here, or the comparisons above could not tell
    // them apart.
    ASSERT_NE(reference(8, 10, rfNone), reference(8, 10, rfLanczos3));

    // |360 - Angle|: 270 turns a quarter, 360 not at all.
    auto b = Picture(30, 10);
    f->GetProc()->SetAttachedBitmap(b.get());
    // |360 - 270| = 90, so the 30 x 10 picture becomes 10 x 30.
    f->RotateProc(f->GetProc(), 270, false);
    EXPECT_EQ(b->GetWidth(), 10);
    EXPECT_EQ(b->GetHeight(), 30);
    f->RotateProc(f->GetProc(), 360, false);
    EXPECT_EQ(b->GetWidth(), 10);
    f->GetProc()->SetAttachedBitmap(nullptr);
}

TEST_F(ImgFunctionsTest, ColourDepthsPrepareThePictureAndTheSaveParameters) {
    struct Case {
        Integer Level, Bits, Samples;
        TPixelFormat Format;
    };
    for (const Case& c :
         {Case{0, 1, 1, pf1bit}, Case{1, 4, 1, pf24bit}, Case{2, 8, 1, pf24bit}, Case{3, 8, 2, pf24bit}}) {
        auto b = Picture(40, 40);
        f->GetProc()->SetAttachedBitmap(b.get());
        EXPECT_TRUE(f->ReduceColourDepth(f->GetProc(), f->GetIO(), c.Level));
        EXPECT_EQ(f->GetIO()->GetParams()->BitsPerSample, c.Bits);
        EXPECT_EQ(f->GetIO()->GetParams()->SamplesPerPixel, c.Samples);
        EXPECT_EQ(b->GetPixelFormat(), c.Format);
        if (c.Level == 1) {
            EXPECT_LE(f->GetProc()->CountColors(), 16);
        }
        if (c.Level == 3) {
            // Every channel holds a level of 5 bits (green: 6) widened with its top bits repeated.
            auto level = [](Byte v, int bits) {
                const int l = v >> (8 - bits);
                // For 5 bits, l = v >> 3 and the widened value is l << 3 | l >> 2, so level 31
                // gives 248 | 7 = 255; for green's 6 bits, 63 gives 252 | 3 = 255.
                return v == ((l << (8 - bits)) | (l >> (2 * bits - 8)));
            };
            const std::vector<Byte> px = Pixels(b.get());
            for (size_t i = 0; i < px.size(); ++i) EXPECT_TRUE(level(px[i], i % 3 == 1 ? 6 : 5)) << i;
            // The reduction changed the picture.
            EXPECT_NE(px, Pixels(Picture(40, 40).get()));
        }
        if (c.Level == 0) {
            // Level 4 brings the 1-bit bitmap back to 24 bits.
            EXPECT_TRUE(f->ReduceColourDepth(f->GetProc(), f->GetIO(), 4));
            EXPECT_EQ(b->GetPixelFormat(), pf24bit);
        }
        f->GetProc()->SetAttachedBitmap(nullptr);
    }
    // Level 5 is out of range and fails.
    EXPECT_FALSE(f->ReduceColourDepth(f->GetProc(), f->GetIO(), 5));
}

TEST_F(ImgFunctionsTest, NamesOfTypesAndDepths) {
    const std::pair<Integer, const char*> types[] = {
        {1, "TIFF Image"}, {2, "Compuserve GIF"}, {3, "JPEG Image"}, {4, "PCX Image"}, {5, "Windows Bitmap"},
        {6, "Icon Resource"}, {7, "Windows Cursor"}, {8, "PNG Image"}, {9, "Windows Metafile"},
        {10, "Enhanced Windows Metafile"}, {11, "Unknown"}, {0, "Unknown"}};
    // Codes outside 1 to 10 are "Unknown".
    for (const auto& [code, text] : types) EXPECT_EQ(TImgFunctions::FileTypeToStr(code), text);
    const std::pair<Integer, const char*> depths[] = {{1, "2"}, {4, "16"}, {8, "256"}, {15, "Unknown"},
                                                      {16, "65,536"}, {24, "16 Million"}, {32, "4 Billion"},
                                                      {12, "Unknown"}};
    // 15 and 12 bits have no name of their own.
    for (const auto& [bits, text] : depths) EXPECT_EQ(TImgFunctions::BitDepthToStr(bits), text);

    f->GetIO()->GetParams()->FileType = 5;
    // 5 bits by 3 samples makes 15, which the properties report as 16 and "65,536", although
    // BitDepthToStr(15) gives "Unknown".
    f->GetIO()->GetParams()->BitsPerSample = 5;
    f->GetIO()->GetParams()->SamplesPerPixel = 3;
    TImageProperties p;
    f->GetIO()->GetParams()->Width = 7;
    f->GetIOImageProperties(f->GetIO(), p);
    EXPECT_EQ(p.BitDepth, 16);
    EXPECT_EQ(p.ColoursText, "65,536");
    EXPECT_EQ(p.FileTypeText, "Windows Bitmap");
    EXPECT_EQ(p.Width, 7);

    for (const char* name : {"a.jpg", "b.JPEG", "c.Jpe"}) EXPECT_TRUE(TImgFunctions::IsJPEGFile(name)) << name;
    // The extension must match as a whole: a longer one, or a bare name with no dot, fails.
    for (const char* name : {"a.jpgx", "b.png", "jpg"}) EXPECT_FALSE(TImgFunctions::IsJPEGFile(name)) << name;
    Integer w = 160, h = 80;
    TImgFunctions::FitImageSize(w, h, 90, 75);
    EXPECT_EQ(w, 90);
    EXPECT_EQ(h, 45);
}

TEST_F(ImgFunctionsTest, ConversionsAndTheirMessage) {
    const std::string src = Save("src.bmp", 12, 9);
    const std::string before = ReadAll(src);
    // Converting a file onto itself succeeds and leaves it unchanged byte for byte.
    EXPECT_TRUE(f->ConvertImageFile(src, src, false, 0));
    EXPECT_EQ(ReadAll(src), before);

    EXPECT_TRUE(f->ConvertImageFile(src, dir_ + "out.tif", false, 0));
    TImageProperties p;
    ASSERT_TRUE(f->GetImageFileProperties(dir_ + "out.tif", p));
    // FileType 1, "TIFF Image" in the name table, chosen by the .tif extension.
    EXPECT_EQ(p.FileType, 1);
    EXPECT_EQ(p.Height, 9);

    TScriptedDialogs dialogs;
    // The scripted dialogs answer OK to the one message that the failed conversion shows.
    dialogs.Answer(mrOk);
    EXPECT_FALSE(f->ConvertImageFile(dir_ + "none.bmp", dir_ + "out.png", false, 0));
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].Text,
              "An error was encountered whilst converting the image, " + dir_ + "none.bmp!");
    // Nothing is written at the destination.
    EXPECT_FALSE(FileExists(dir_ + "out.png"));
}

TEST_F(ImgFunctionsTest, EventsAreQuietWithoutNotify) {
    const std::string path = Save("e.png", 300, 200);
    Integer progress = 0, ends = 0;
    f->OnProgress = [&](TObject* Sender, Integer) {
        // The component itself is the sender.
        EXPECT_EQ(Sender, f);
        ++progress;
    };
    f->OnProgressEnd = [&](TObject*) { ++ends; };
    TBitmap b;
    // With false in third place, no events fire at all.
    ASSERT_TRUE(f->LoadThumbnail(&b, path, false, true, 90, 75));
    EXPECT_EQ(progress, 0);
    EXPECT_EQ(ends, 0);
    // With true, progress runs and the end event fires once.
    ASSERT_TRUE(f->LoadThumbnail(&b, path, true, true, 90, 75));
    EXPECT_GT(progress, 0);
    EXPECT_EQ(ends, 1);
}

TEST_F(ImgFunctionsTest, ClipboardCopy) {
    auto b = Picture(5, 4);
    EXPECT_TRUE(f->CopyBitmapToClipboard(b.get()));
    // The copy leaves nothing attached to the proc.
    EXPECT_EQ(f->GetProc()->GetAttachedBitmap(), nullptr);
}

// The open-image dialog, driven as a user does: Cancel leaves the bitmap and the name alone, a
// picture chosen (also one in disguise) loads, a broken one shows the load message.
TEST_F(ImgFunctionsTest, OpenImageDialogLoadsTheChosenPicture) {
    uitest::Start();
    const std::string good = Save("good.png", 24, 16);
    const std::string disguised = dir_ + "b.lm";
    // Saves a JPEG and moves it under a false extension in one step.
    ASSERT_EQ(rename(Save("b.jpg", 12, 10).c_str(), disguised.c_str()), 0);
    const std::string broken = dir_ + "broken.png";
    // The first 40 bytes of the PNG make a broken picture.
    WriteAll(broken, ReadAll(good).substr(0, 40));
    Integer ends = 0;
    f->OnProgressEnd = [&](TObject*) { ++ends; };

    auto b = Picture(5, 4);
    const std::vector<Byte> before = Pixels(b.get());
    std::string name = "kept";
    TScriptedDialogs dialogs;
    dialogs.SelectFile(good)
        .InDialog([&](TObject*) { EXPECT_EQ(f->GetOpenDialog()->PicLabel1->GetCaption(), "24 x 16 pixel"); })
        .Answer(mrCancel);
    EXPECT_FALSE(f->OpenImageToBitmap(b.get(), "", name));
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(Pixels(b.get()), before);
    EXPECT_EQ(f->GetIO()->GetAttachedBitmap(), nullptr);
    // The end event fires once even after Cancel.
    EXPECT_EQ(ends, 1);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].Caption, "Please select an Image");
    // Without a filter, the default list starts with "All graphics".
    EXPECT_EQ(dialogs.Requests()[0].Filter.rfind("All graphics|", 0), 0u);

    dialogs.Clear();
    dialogs.Answer(mrOk, good);
    // The caption and filter are passed through unchanged.
    EXPECT_TRUE(f->OpenImageToBitmap(b.get(), "Pick", name, "Pictures|*.png"));
    EXPECT_EQ(name, good);
    EXPECT_EQ(b->GetWidth(), 24);
    EXPECT_EQ(dialogs.Requests()[0].Caption, "Pick");
    EXPECT_EQ(dialogs.Requests()[0].Filter, "Pictures|*.png");

    TBitmap target;
    f->GetIO()->SetAttachedBitmap(&target);
    dialogs.Clear();
    dialogs.Answer(mrOk, disguised);
    // OpenImageDialog loads into whatever bitmap the io holds.
    EXPECT_TRUE(f->OpenImageDialog(f->GetIO(), "", name));
    EXPECT_EQ(name, disguised);
    EXPECT_EQ(target.GetWidth(), 12);

    dialogs.Clear();
    // Two answers: the file, then OK for the message about the failed load.
    dialogs.Answer(mrOk, broken).Answer(mrOk);
    EXPECT_FALSE(f->OpenImageDialog(f->GetIO(), "", name));
    // A failed load clears the name.
    EXPECT_EQ(name, "");
    ASSERT_EQ(dialogs.Requests().size(), 2u);
    EXPECT_EQ(dialogs.Requests()[1].Text, "An error was encountered whilst loading the file, " + broken +
                                              ".  It may be corrupted or no longer available");
    f->GetIO()->SetAttachedBitmap(nullptr);
}

}  // namespace
