// The thumbnail workers: the order of the sources a thumbnail comes from, bad input, delivery on
// the user-interface thread, and the pictures against ImageMagick's Lanczos resize.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "catalogue/img_functions.h"
#include "catalogue/lm_types.h"
#include "catalogue/tests/thumb_fixtures.h"
#include "catalogue/thumb_cache.h"
#include "catalogue/thumb_workers.h"
#include "framework/exceptions.h"
#include "framework/file_utils.h"
#include "framework/graphics.h"
#include "framework/kept_memory.h"
#include "framework/loop_timing.h"
#include "framework/messages.h"
#include "framework/testing/tool_run.h"
#include "framework/testing/ui_test.h"
#include "framework/tests/scratch_folder.h"
#include "framework/thread.h"
#include "imaging/formats/gif_codec.h"
#include "imaging/formats/tests/gif_test_support.h"
#include "imaging/img_types.h"

namespace {

class ThumbWorkersTest : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        uitest::Start();
        img_ = new TImgFunctions(nullptr);
    }
    void TearDown() override {
        img_->Free();
        ScratchFolderTest::TearDown();
    }
    TThumbResult Make(const TThumbJob& Job) {
        TThumbResult r;
        r.Job = Job;
        MakeThumbnail(img_, r);
        return r;
    }
    static TThumbJob JobFor(Integer Item) {
        TThumbJob job;
        job.Item = Item;
        return job;
    }
    TImgFunctions* img_ = nullptr;
};

}  // namespace

TEST_F(ThumbWorkersTest, PermanentThenDiskThenTheFileFittedIntoTheBox) {
    WriteBitmapFile(dir_ + "src.bmp", 200, 100, clBlue);
    WriteBitmapFile(dir_ + "perm.bmp", 40, 40, clRed);
    WriteBitmapFile(dir_ + "disk.bmp", 90, 45, clLime);
    struct Case {
        const char* Name;
        std::string Permanent, Disk;
        TThumbSource Source;
        TColor Colour;
        Integer W, H;
    } cases[] = {
        {"permanent first", dir_ + "perm.bmp", dir_ + "disk.bmp", tsPermanent, clRed, 75, 75},
        {"then the disk thumbnail", "", dir_ + "disk.bmp", tsDisk, clLime, 90, 45},
        {"a vanished disk thumbnail falls through", "", dir_ + "none", tsDecoded, clBlue, 90, 45},
        {"then the file", "", "", tsDecoded, clBlue, 90, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TThumbJob job;
        job.FullName = dir_ + "src.bmp";
        job.PermanentFile = c.Permanent;
        job.DiskFile = c.Disk;
        job.StoreFile = dir_ + "~xstored";
        DeleteFile(job.StoreFile);
        const TThumbResult r = Make(job);
        EXPECT_EQ(r.Source, c.Source);
        ASSERT_TRUE(r.Bitmap);
        EXPECT_EQ(r.Bitmap->GetWidth(), c.W);
        EXPECT_EQ(r.Bitmap->GetHeight(), c.H);
        EXPECT_TRUE(NearColour(r.Bitmap->GetCanvas()->GetPixels(c.W / 2, c.H / 2), c.Colour));
        // Only a decoded thumbnail is written to the disk cache.
        EXPECT_EQ(r.Stored, c.Source == tsDecoded);
        EXPECT_EQ(FileExists(job.StoreFile), c.Source == tsDecoded);
    }
}

// An animated GIF's thumbnail is its first frame drawn on its logical screen: a dot at an offset
// of a 50 x 36 screen (an optimised animation ImageMagick made for the codec tests) gives a
// thumbnail of the screen's shape with the dot where it stands, and the file measures as the
// screen (the file list's Dimensions).
TEST_F(ThumbWorkersTest, AnAnimatedGIFsThumbnailIsItsFirstFrameOnItsScreen) {
    giftest::TInstalledCoders coders;  // (as the thumbnail grid installs them)
    TThumbJob job;
    job.FullName =
        std::string(std::getenv("LUMORA_TEST_SOURCE_DIR")) + "/imaging/formats/tests/fixtures/anim_im_disposals.gif";
    job.BoxWidth = job.BoxHeight = 100;
    const TThumbResult r = Make(job);
    EXPECT_EQ(r.Source, tsDecoded);
    ASSERT_TRUE(r.Bitmap);
    EXPECT_EQ(r.Bitmap->GetWidth(), 100);
    EXPECT_EQ(r.Bitmap->GetHeight(), 72);
    // The dot's centre, (10, 9) on the screen.
    EXPECT_TRUE(NearColour(r.Bitmap->GetCanvas()->GetPixels(20, 18), clBlue));
    EXPECT_FALSE(NearColour(r.Bitmap->GetCanvas()->GetPixels(70, 50), clBlue));
    TImageProperties props;
    ASSERT_TRUE(img_->GetImageFileProperties(job.FullName, props));
    EXPECT_EQ(props.Width, 50);
    EXPECT_EQ(props.Height, 36);
}

// A picture's transparent parts are laid over the job's background (the grid's colour), a GIF of
// one frame's as much as an animation's, never shown in the transparent index's colour.
TEST_F(ThumbWorkersTest, TransparentPartsShowTheGridsColour) {
    giftest::TInstalledCoders coders;  // (as the thumbnail grid installs them)
    giftest::TGifBuilder gif("GIF89a", 40, 40, 1, {{255, 0, 0}, {0, 0, 255}});
    std::vector<Byte> halves(40 * 40);
    for (size_t i = 0; i < halves.size(); ++i) halves[i] = (i % 40) < 20 ? 0 : 1;
    gif.Control(1, 0, 1).Image(0, 0, 40, 40, halves, 2).Trailer();
    const std::string name = dir_ + "half.gif";
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(gif.Bytes.data()), long(gif.Bytes.size()));
    TThumbJob job;
    job.FullName = name;
    job.BoxWidth = job.BoxHeight = 40;
    job.Background = TColor(0x00FF00);
    const TThumbResult r = Make(job);
    ASSERT_TRUE(r.Bitmap);
    EXPECT_TRUE(NearColour(r.Bitmap->GetCanvas()->GetPixels(5, 20), clRed));
    EXPECT_TRUE(NearColour(r.Bitmap->GetCanvas()->GetPixels(35, 20), TColor(0x00FF00)));
}

// A GIF that ends inside its picture's data has the thumbnail of the rows it holds wherever the
// codec reads the picture from it: a cut at every byte of a picture whose data runs over several
// sub-blocks.
TEST_F(ThumbWorkersTest, AGIFCutInsideItsPictureHasTheThumbnailOfWhatItHolds) {
    giftest::TInstalledCoders coders;  // (as the thumbnail grid installs them)
    std::vector<giftest::TRGB> palette;
    for (int i = 0; i < 64; ++i) palette.push_back({Byte(i * 4), Byte(255 - i * 4), Byte(i * 9 % 256)});
    std::vector<Byte> pixels(32 * 20);
    unsigned seed = 7;
    for (Byte& p : pixels) p = Byte(((seed = seed * 1103515245u + 12345u) >> 16) % 64);
    giftest::TGifBuilder gif("GIF89a", 32, 20, 6, palette);
    gif.Image(0, 0, 32, 20, pixels, 6).Trailer();
    const size_t picture = 13 + 64 * 3;  // where the image separator stands
    ASSERT_EQ(gif.Bytes[picture], 0x2C);
    int read = 0, faults = 0;
    std::string firstFault;
    for (size_t size = picture; size < gif.Bytes.size(); ++size) {
        const std::string name = dir_ + "cut.gif";
        std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(gif.Bytes.data()), long(size));
        TBitmap alone;
        TIOParamsVals params;
        bool aborting = false;
        std::string why;
        TProgressRec progress;
        progress.Aborting = &aborting;
        progress.Failure = &why;
        Integer frames = 0;
        GIFDecodeFile(name, &alone, frames, params, progress);
        const bool readable = (!aborting || why == "The file ends before the picture does.") && frames > 0;
        read += readable;
        TThumbJob job;
        job.FullName = name;
        const TThumbResult r = Make(job);
        if (bool(r.Bitmap) == readable) continue;
        if (faults++ == 0) firstFault = "cut at " + std::to_string(size);
    }
    EXPECT_GT(read, 100);
    EXPECT_EQ(faults, 0) << firstFault;
}

TEST_F(ThumbWorkersTest, BadInputFailsWithoutBlocking) {
    std::ofstream(dir_ + "broken.jpg") << "not a picture";
    ASSERT_EQ(mkfifo((dir_ + "pipe.jpg").c_str(), 0600), 0);
    for (const char* name : {"broken.jpg", "pipe.jpg", "missing.bmp"}) {
        SCOPED_TRACE(name);
        TThumbJob job;
        job.FullName = dir_ + name;
        job.StoreFile = dir_ + "~xout";
        const TThumbResult r = Make(job);
        EXPECT_EQ(r.Source, tsFailed);
        EXPECT_FALSE(r.Bitmap);
        EXPECT_FALSE(FileExists(job.StoreFile));
    }
}

TEST_F(ThumbWorkersTest, ResultsArriveOnTheUserInterfaceThreadOncePerItem) {
    EXPECT_GE(TThumbWorkers::DefaultCount(), 1);
    EXPECT_LE(TThumbWorkers::DefaultCount(), 8);
    WriteBitmapFile(dir_ + "a.bmp", 30, 20, clRed);
    std::atomic<int> made{0};
    std::vector<Integer> delivered;
    bool onMain = true;
    {
        TThumbWorkers workers(
            4,
            [&](TThumbResult& R) {
                onMain = onMain && IsMainThread();
                delivered.push_back(R.Job.Item);
            },
            [&](TImgFunctions* Img, TThumbResult& R) {
                ++made;
                MakeThumbnail(Img, R);
            });
        EXPECT_EQ(workers.GetCount(), 4);
        for (Integer i = 0; i < 20; ++i) {
            TThumbJob job;
            job.Item = i % 10;  // each item queued twice: made once
            job.FullName = dir_ + "a.bmp";
            workers.Enqueue(job);
        }
        ASSERT_TRUE(uitest::WaitUntil([&] { return workers.Outstanding() == 0; }));
        EXPECT_GE(delivered.size(), 10u);
        EXPECT_LE(delivered.size(), 20u);
        std::sort(delivered.begin(), delivered.end());
        delivered.erase(std::unique(delivered.begin(), delivered.end()), delivered.end());
        EXPECT_EQ(delivered.size(), 10u);
        EXPECT_TRUE(onMain);
    }
    // Nothing arrives once the workers are gone.
    const size_t before = delivered.size();
    uitest::IdleTurns(2);
    EXPECT_EQ(delivered.size(), before);
}

TEST_F(ThumbWorkersTest, ADeliveryThatRaisesLeavesTheOtherResultsToCome) {
    std::vector<Integer> delivered;
    TThumbWorkers workers(
        2,
        [&](TThumbResult& R) {
            delivered.push_back(R.Job.Item);
            if (R.Job.Item == 0) throw EAbort("");  // silent where the loop catches it
        },
        [](TImgFunctions*, TThumbResult&) {});
    std::vector<TThumbJob> jobs;
    for (Integer i = 0; i < 6; ++i) jobs.push_back(JobFor(i));
    workers.Enqueue(std::move(jobs));
    ASSERT_TRUE(uitest::WaitUntil([&] { return workers.Outstanding() == 0; }));
    std::sort(delivered.begin(), delivered.end());
    EXPECT_EQ(delivered, (std::vector<Integer>{0, 1, 2, 3, 4, 5}));
    // Later results still arrive.
    workers.Enqueue(JobFor(9));
    ASSERT_TRUE(uitest::WaitUntil([&] { return workers.Outstanding() == 0; }));
    EXPECT_EQ(delivered.back(), 9);
}

TEST_F(ThumbWorkersTest, PlainStretchesRunOnSeveralWorkersAtOnce) {
    // Without high quality, and for boxes under 10 pixels, the picture is stretched plainly.
    WriteBitmapFile(dir_ + "wide.bmp", 300, 100, clRed);
    WriteBitmapFile(dir_ + "small.bmp", 30, 60, clBlue);
    struct Case {
        const char* File;
        bool HighQuality;
        Integer BoxW, BoxH, W, H;
        TColor Colour;
    } cases[] = {
        {"wide.bmp", false, 90, 75, 90, 30, clRed},   // reduced
        {"small.bmp", false, 90, 75, 38, 75, clBlue}, // enlarged
        {"wide.bmp", true, 9, 9, 9, 3, clRed},        // tiny despite high quality
        {"small.bmp", true, 8, 6, 3, 6, clBlue},
    };
    constexpr Integer Rounds = 6;
    Integer checked = 0;
    std::vector<std::string> wrong;
    {
        TThumbWorkers workers(4, [&](TThumbResult& R) {
            const Case& c = cases[R.Job.Item % 4];
            ++checked;
            if (R.Source != tsDecoded || !R.Bitmap || R.Bitmap->GetWidth() != c.W || R.Bitmap->GetHeight() != c.H ||
                R.Bitmap->GetCanvas()->GetPixels(c.W / 2, c.H / 2) != c.Colour)
                wrong.push_back(std::to_string(R.Job.Item));
        });
        for (Integer i = 0; i < 4 * Rounds; ++i) {
            const Case& c = cases[i % 4];
            TThumbJob job;
            job.Item = i;
            job.FullName = dir_ + c.File;
            job.HighQuality = c.HighQuality;
            job.BoxWidth = c.BoxW;
            job.BoxHeight = c.BoxH;
            workers.Enqueue(job);
        }
        ASSERT_TRUE(uitest::WaitUntil([&] { return workers.Outstanding() == 0; }));
    }
    EXPECT_EQ(checked, 4 * Rounds);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, first item " << wrong.front();
}

// A burst of results is handed over a few milliseconds' worth per turn of the loop, so that input
// waiting meanwhile is answered before the rest; the workers run at a lower priority than the
// user-interface thread.
TEST_F(ThumbWorkersTest, ABurstOfResultsGivesWayToTheUsersInput) {
    constexpr int Jobs = 60;
    std::atomic<int> made{0};
    std::atomic<int> workerNice{-100};
    int delivered = 0, inTurn = 0, deliveredAtInput = -1;
    std::vector<int> perTurn;  // results handed over in each top-level piece of the loop's work
    TThumbWorkers workers(
        2,
        [&](TThumbResult&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++delivered;
            ++inTurn;
        },
        [&](TImgFunctions*, TThumbResult&) {
            workerNice = getpriority(PRIO_PROCESS, id_t(GetCurrentThreadId()));
            ++made;
        });
    std::vector<TThumbJob> jobs;
    for (Integer i = 0; i < Jobs; ++i) jobs.push_back(JobFor(i));
    workers.Enqueue(std::move(jobs));
    // Every result made before the loop turns again.
    for (int i = 0; i < 3000 && made.load() < Jobs; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(made.load(), Jobs);
    SetLoopObserver([&](const TLoopWork& W) {
        if (W.Depth > 0 || inTurn == 0) return;
        perTurn.push_back(inTurn);
        inTurn = 0;
    });
    Application->OnMessage = [&](TMsg& M, bool& Handled) {
        if (M.message != WM_APP + 7) return;
        deliveredAtInput = delivered;
        Handled = true;
    };
    PostMessage(nullptr, WM_APP + 7, 0, 0);
    const bool all = uitest::WaitUntil([&] { return delivered == Jobs; }, 20000);
    SetLoopObserver(nullptr);
    Application->OnMessage = nullptr;
    ASSERT_TRUE(all);
    EXPECT_GE(deliveredAtInput, 0);
    EXPECT_LT(deliveredAtInput, Jobs / 2);
    ASSERT_GE(perTurn.size(), 3u);
    EXPECT_LE(*std::max_element(perTurn.begin(), perTurn.end()), 10);
    EXPECT_GE(workerNice.load(), 10);
}

// While the user-interface thread does not turn (a loaded machine), the workers stop once the
// results waiting for it hold the bound, instead of making every queued thumbnail into memory;
// when it turns, they go on to the end.
TEST_F(ThumbWorkersTest, WorkersDoNotRunAheadOfAWindowThreadThatDoesNotTurn) {
    constexpr int Jobs = 100, Workers = 4;
    constexpr size_t Result = size_t(512) * 512 * 3;
    std::atomic<int> made{0};
    int delivered = 0;
    TThumbWorkers workers(
        Workers, [&](TThumbResult&) { ++delivered; },
        [&](TImgFunctions*, TThumbResult& R) {
            R.Bitmap = std::make_unique<TBitmap>();
            R.Bitmap->SetPixelFormat(pf24bit);
            R.Bitmap->SetSize(512, 512);
            R.Source = tsDecoded;
            ++made;
        });
    std::vector<TThumbJob> jobs;
    for (Integer i = 0; i < Jobs; ++i) jobs.push_back(JobFor(i));
    workers.Enqueue(std::move(jobs));
    // No turn of the loop meanwhile: the workers come to a stop, each held with a job to take.
    for (int i = 0; i < 3000 && workers.Held() < Workers && made.load() < Jobs; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(workers.Held(), Workers);
    EXPECT_LT(made.load(), Jobs);
    EXPECT_LE(workers.WaitingBytes(), TThumbWorkers::MaxWaitingBytes + Workers * Result);
    EXPECT_EQ(delivered, 0);
    ASSERT_TRUE(uitest::WaitUntil([&] { return delivered == Jobs; }));
    EXPECT_EQ(made.load(), Jobs);
    EXPECT_EQ(workers.WaitingBytes(), 0u);
    EXPECT_TRUE(uitest::WaitUntil([&] { return workers.Held() == 0; }));
}

TEST_F(ThumbWorkersTest, ClearedAndScrolledAwayJobsAreDropped) {
    TWorkerGate gate;
    std::atomic<int> made{0};
    std::vector<Integer> delivered;
    TThumbWorkers workers(
        1, [&](TThumbResult& R) { delivered.push_back(R.Job.Item); },
        [&](TImgFunctions*, TThumbResult&) {
            ++made;
            gate.Pass();
        });
    workers.Enqueue(JobFor(0));
    ASSERT_TRUE(uitest::WaitUntil([&] { return made.load() == 1; }));  // the worker is busy
    for (Integer i : {5, 1, 3, 2, 4}) workers.Enqueue(JobFor(i));
    workers.Retain([](Integer Item) { return Item != 3; });  // scrolled away
    EXPECT_FALSE(workers.Pending(3));
    EXPECT_TRUE(workers.Pending(4));
    gate.Open();
    ASSERT_TRUE(uitest::WaitUntil([&] { return workers.Outstanding() == 0; }));
    // The queue is taken in item order.
    EXPECT_EQ(delivered, (std::vector<Integer>{0, 1, 2, 4, 5}));

    gate.Close();
    made = 0;
    delivered.clear();
    for (Integer i : {7, 8, 9}) workers.Enqueue(JobFor(i));
    ASSERT_TRUE(uitest::WaitUntil([&] { return made.load() == 1; }));
    workers.Clear();
    gate.Open();
    ASSERT_TRUE(uitest::WaitUntil([&] { return workers.Outstanding() == 0; }));
    EXPECT_EQ(delivered, (std::vector<Integer>{7}));
}

TEST_F(ThumbWorkersTest, ThumbnailsAgreeWithALanczosResize) {
    using testtools::RunTool;
    if (RunTool("command -v convert >/dev/null && command -v compare >/dev/null").Status != 0)
        GTEST_SKIP() << "ImageMagick is not installed";
    // A few times the box, and a picture many times larger (first averaged down in blocks).
    for (const char* size : {"280x184", "1680x1104"}) {
        SCOPED_TRACE(size);
        const std::string source = dir_ + "rose" + size + ".png";
        ASSERT_EQ(RunTool("convert rose: -resize " + std::string(size) + "! '" + source + "'").Status, 0);
        TThumbJob job;
        job.FullName = source;
        TThumbResult r = Make(job);
        ASSERT_TRUE(r.Bitmap);
        EXPECT_EQ(r.Bitmap->GetWidth(), 90);
        EXPECT_EQ(r.Bitmap->GetHeight(), 59);
        ASSERT_TRUE(img_->SaveBitmapToFile(r.Bitmap.get(), dir_ + "ours.png", false, false, 0));
        ASSERT_EQ(RunTool("convert '" + source + "' -filter Lanczos -resize 90x59! '" + dir_ + "theirs.png'").Status,
                  0);
        const auto run = RunTool("compare -metric PSNR '" + dir_ + "ours.png' '" + dir_ + "theirs.png' null: 2>&1");
        EXPECT_GT(std::atof(run.Output.c_str()), 25.0) << run.Output;
    }
}

namespace {

void PutLE(std::string& Out, uint32_t V, int Bytes) {
    for (int i = 0; i < Bytes; ++i) Out += char((V >> (8 * i)) & 0xFF);
}

// A bitmap file of Bits a pixel (1, 8 with Palette, 24 or 32) holding Pixel(x, y), bottom-up or
// top-down; the rows are made and written one at a time, so no picture of its size exists.
void WriteBMP(const std::string& File, Integer W, Integer H, int Bits, bool TopDown,
              const std::function<TImgRGB(Integer, Integer)>& Pixel, const std::vector<TImgRGB>& Palette = {}) {
    const uint32_t rowBytes = uint32_t((Int64(W) * Bits + 31) / 32 * 4);
    const uint32_t paletteBytes = uint32_t(Palette.size() * 4);
    std::string head = "BM";
    PutLE(head, 54 + paletteBytes + rowBytes * uint32_t(H), 4);
    PutLE(head, 0, 4);
    PutLE(head, 54 + paletteBytes, 4);
    PutLE(head, 40, 4);
    PutLE(head, uint32_t(W), 4);
    PutLE(head, TopDown ? uint32_t(-H) : uint32_t(H), 4);
    PutLE(head, 1, 2);
    PutLE(head, uint32_t(Bits), 2);
    for (int i = 0; i < 6; ++i) PutLE(head, i == 4 ? uint32_t(Palette.size()) : 0, 4);
    for (const TImgRGB& c : Palette) head += {char(c.b), char(c.g), char(c.r), 0};
    std::ofstream out(File, std::ios::binary);
    out << head;
    std::string row(rowBytes, '\0');
    for (Integer k = 0; k < H; ++k) {
        const Integer y = TopDown ? k : H - 1 - k;
        std::fill(row.begin(), row.end(), '\0');
        for (Integer x = 0; x < W; ++x) {
            const TImgRGB c = Pixel(x, y);
            if (Bits >= 24) {
                char* p = &row[size_t(x) * size_t(Bits / 8)];
                p[0] = char(c.b), p[1] = char(c.g), p[2] = char(c.r);
            } else {
                const size_t index = size_t(std::find(Palette.begin(), Palette.end(), c) - Palette.begin());
                if (Bits == 8)
                    row[size_t(x)] = char(index);
                else if (index)
                    row[size_t(x / 8)] |= char(0x80 >> (x % 8));
            }
        }
        out.write(row.data(), std::streamsize(row.size()));
    }
}

bool SamePixels(TBitmap* A, TBitmap* B) {
    if (A->GetWidth() != B->GetWidth() || A->GetHeight() != B->GetHeight()) return false;
    for (Integer y = 0; y < A->GetHeight(); ++y)
        if (std::memcmp(A->ScanLine(y), B->ScanLine(y), size_t(A->GetWidth()) * 3) != 0) return false;
    return true;
}

// Whether the resident memory is the program's own: under ThreadSanitizer every byte touched
// brings shadow memory of several times its size, and the bounds on the peak do not hold.
#if defined(__SANITIZE_THREAD__)
constexpr bool ResidentMemoryIsOurs = false;
#else
constexpr bool ResidentMemoryIsOurs = true;
#endif

// A line of /proc/self/status in bytes ("VmRSS", "VmHWM": the figure /usr/bin/time -v reports).
size_t StatusBytes(const std::string& Field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(Field + ":", 0) == 0) return size_t(std::atol(line.c_str() + Field.size() + 1)) * 1024;
    return 0;
}

}  // namespace

// A bitmap file many times the box is averaged down as its rows are read, into the very
// thumbnail that decoding it whole made: the same pixels as the same picture in a Targa file,
// which is decoded whole, in every row order, depth and edge-block shape.
TEST_F(ThumbWorkersTest, ABitmapFileReadInBandsMakesTheThumbnailOfTheWholePicture) {
    std::vector<TImgRGB> colours, blackWhite = {ImgRGB(255, 255, 255), ImgRGB(0, 0, 0)};
    for (int i = 0; i < 256; ++i) colours.push_back(ImgRGB(Byte(i * 37), Byte(255 - i), Byte(i * 11)));
    struct Case {
        const char* Name;
        Integer W, H;
        int Bits;
        bool TopDown, HighQuality;
        const std::vector<TImgRGB>* Palette;
    } cases[] = {
        {"24-bit bottom-up", 913, 377, 24, false, true, nullptr},
        {"24-bit top-down", 913, 377, 24, true, true, nullptr},
        {"32-bit, tall", 301, 1207, 32, false, true, nullptr},
        {"8-bit palette", 700, 531, 8, false, true, &colours},
        {"1-bit white and black", 517, 623, 1, true, true, &blackWhite},
        {"a few times the box", 250, 160, 24, false, true, nullptr},
        {"plain stretch", 913, 377, 24, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto pixel = [&](Integer x, Integer y) {
            if (c.Palette) return (*c.Palette)[size_t((x * 7 + y * 3 + (x * y) % 5) % Integer(c.Palette->size()))];
            return ImgRGB(Byte(x * 255 / c.W), Byte(y * 255 / c.H), Byte((x ^ y) & 0xFF));
        };
        WriteBMP(dir_ + "p.bmp", c.W, c.H, c.Bits, c.TopDown, pixel, c.Palette ? *c.Palette : std::vector<TImgRGB>{});
        TBitmap whole;
        whole.SetPixelFormat(pf24bit);
        whole.SetSize(c.W, c.H);
        for (Integer y = 0; y < c.H; ++y)
            for (Integer x = 0; x < c.W; ++x) static_cast<TImgRGB*>(whole.ScanLine(y))[x] = pixel(x, y);
        ASSERT_TRUE(img_->SaveBitmapToFile(&whole, dir_ + "p.tga", false, false, 0));
        TThumbJob job;
        job.HighQuality = c.HighQuality;
        job.FullName = dir_ + "p.bmp";
        const TThumbResult banded = Make(job);
        job.FullName = dir_ + "p.tga";
        const TThumbResult decoded = Make(job);
        ASSERT_TRUE(banded.Bitmap && decoded.Bitmap);
        EXPECT_EQ(banded.Source, tsDecoded);
        EXPECT_TRUE(SamePixels(banded.Bitmap.get(), decoded.Bitmap.get()))
            << banded.Bitmap->GetWidth() << "x" << banded.Bitmap->GetHeight();
    }
}

// The thumbnail of a bitmap file of 52 MB costs its thumbnail, not its picture: the peak resident
// memory rises by a small part of the picture's size.
TEST_F(ThumbWorkersTest, AHugeBitmapFileCostsItsThumbnailNotItsPicture) {
    constexpr Integer W = 4800, H = 3600;
    const size_t picture = size_t(W) * H * 3;
    WriteBMP(dir_ + "huge.bmp", W, H, 24, false,
             [](Integer x, Integer y) { return ImgRGB(Byte(x), Byte(y), Byte(x + y)); });
    TThumbJob job;
    job.FullName = dir_ + "huge.bmp";
    TrimKeptMemory();
    std::ofstream("/proc/self/clear_refs") << "5";
    const size_t before = StatusBytes("VmRSS");
    const TThumbResult r = Make(job);
    const size_t rise = StatusBytes("VmHWM") - before;
    ASSERT_TRUE(r.Bitmap);
    EXPECT_EQ(r.Bitmap->GetWidth(), 90);
    EXPECT_EQ(r.Bitmap->GetHeight(), 68);
    if (ResidentMemoryIsOurs) {
        EXPECT_LT(rise, picture / 8) << rise / 1024 << " KiB for a picture of " << picture / 1024 << " KiB";
    }
    DeleteFile(dir_ + "huge.bmp");
}

// Pictures read only whole take turns within the memory allowance of the workers together: four
// workers on four pictures that each fill it decode them one after another, so the peak resident
// memory rises by about one picture, not four.
TEST_F(ThumbWorkersTest, PicturesDecodedWholeTakeTurnsWithinTheirAllowance) {
    constexpr Integer W = 2400, H = 2400;
    const size_t picture = size_t(W) * H * 3;
    ASSERT_TRUE(img_->SaveBitmapToFile(SolidBitmap(W, H, clTeal).get(), dir_ + "p0.tga", false, false, 0));
    for (int i = 1; i < 4; ++i) ASSERT_TRUE(CopyFileVerified(dir_ + "p0.tga", dir_ + "p" + std::to_string(i) + ".tga"));
    TThumbWorkers::SetWholeDecodeBytes(picture + picture / 2);
    TrimKeptMemory();
    std::ofstream("/proc/self/clear_refs") << "5";
    const size_t before = StatusBytes("VmRSS");
    int made = 0;
    {
        TThumbWorkers workers(4, [&](TThumbResult& R) { made += R.Bitmap ? 1 : 0; });
        std::vector<TThumbJob> jobs;
        for (Integer i = 0; i < 4; ++i) {
            TThumbJob job = JobFor(i);
            job.FullName = dir_ + "p" + std::to_string(i) + ".tga";
            jobs.push_back(job);
        }
        workers.Enqueue(std::move(jobs));
        // Four whole pictures decoded in turn take seconds under the sanitizers, many times that on
        // a machine busy with other work: the wait is for their end, bounded far above either.
        EXPECT_TRUE(uitest::WaitUntil([&] { return workers.Outstanding() == 0; }, 240000))
            << workers.Outstanding() << " of 4 pictures still not made";
    }
    const size_t rise = StatusBytes("VmHWM") - before;
    TThumbWorkers::SetWholeDecodeBytes(TThumbWorkers::DefaultWholeDecodeBytes);
    EXPECT_EQ(made, 4);
    if (ResidentMemoryIsOurs) {
        EXPECT_LT(rise, 2 * picture) << rise / 1024 << " KiB for pictures of " << picture / 1024 << " KiB";
    }
}
