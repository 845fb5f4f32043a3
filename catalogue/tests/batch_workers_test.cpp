// The batch conversion's workers: results taken in the files' order whatever order the workers
// finish in, a real conversion as a pending file, and work dropped with the workers leaving
// nothing on disk.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "catalogue/batch_workers.h"
#include "catalogue/img_functions.h"
#include "framework/graphics.h"
#include "framework/tests/scratch_folder.h"
#include "framework/testing/ui_test.h"
#include "platform/file_copy.h"

namespace {

class BatchWorkersTest : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        uitest::Start();
    }
    // Sorted so that comparisons with expected lists do not depend on the order in which the
    // directory is listed.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Takes the result of Item once it is made, within 30 s.
    static bool Take(TBatchWorkers& Workers, Integer Item, TBatchResult& Result) {
        // Retries Workers.Take until it yields the item; a false return means the item was not
        // made before the 30 s deadline.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!Workers.Take(Item, Result, 50))
            if (std::chrono::steady_clock::now() > end) return false;
        return true;
    }
};

// Job 0 is held back until job 2 is made, so results finish out of order, and Take must still hand
// each one out by its item number.
TEST_F(BatchWorkersTest, ResultsAreTakenInOrderThoughTheyAreMadeOutOfIt) {
    std::mutex mutex;
    std::condition_variable changed;
    bool lastMade = false;
    // The first job waits until the last one is made.
    TBatchWorkers workers(3, [&](TImgFunctions*, TBatchResult& Result) {
        std::unique_lock lock(mutex);
        // The wait releases the mutex. Three workers are needed here: item 0 holds one worker
        // while it waits, and items 1 and 2 still need workers to run on.
        if (Result.Job.Item == 0) changed.wait(lock, [&] { return lastMade; });
        if (Result.Job.Item == 2) lastMade = true;
        Result.Loaded = true;
        // Width carries the item number, so each taken result can be matched to its job.
        Result.Width = Result.Job.Item;
        changed.notify_all();
    });
    for (Integer i = 0; i < 3; ++i) workers.Enqueue({i, "source", "target", {}});
    TBatchResult result;
    ASSERT_TRUE(Take(workers, 2, result));
    EXPECT_EQ(result.Width, 2);
    for (Integer i = 0; i < 2; ++i) {
        ASSERT_TRUE(Take(workers, i, result)) << "item " << i;
        EXPECT_EQ(result.Job.Item, i);
        EXPECT_EQ(result.Width, i);
    }
    EXPECT_EQ(workers.Outstanding(), 0);
    // Item 7 was never enqueued, so a zero-wait Take fails rather than blocking.
    EXPECT_FALSE(workers.Take(7, result, 0));
}

TEST_F(BatchWorkersTest, AConvertedPictureWaitsAsAPendingFileAndDroppedWorkLeavesNothing) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(40, 30);
    TImgFunctions img(nullptr);
    ASSERT_TRUE(img.SaveBitmapToFile(&bitmap, dir_ + "a.png", false, false, 0));
    TBatchOperations ops;
    // Rotating the 40x30 source gives 30x40, and halving that gives the 15x20 checked below.
    ops.Transform = btRotate;
    ops.Resize = brPercent;
    ops.ResizeWidth = 50;
    {
        TBatchWorkers workers(2);
        workers.Enqueue({0, dir_ + "a.png", dir_ + "b.bmp", ops});
        workers.Enqueue({1, dir_ + "missing.png", dir_ + "c.bmp", ops});
        TBatchResult result;
        ASSERT_TRUE(Take(workers, 0, result));
        ASSERT_TRUE(result.File);
        // The converted picture is only pending until Commit, so the folder still holds just the
        // source.
        EXPECT_EQ(Names(), std::vector<std::string>{"a.png"});
        result.File->Commit(result.Job.Target, false);
        TImageProperties props;
        ASSERT_TRUE(img.GetImageFileProperties(dir_ + "b.bmp", props));
        EXPECT_EQ(props.Width, 15);
        EXPECT_EQ(props.Height, 20);
        // The missing source makes no picture, so the result carries no file.
        ASSERT_TRUE(Take(workers, 1, result));
        EXPECT_FALSE(result.Loaded);
        EXPECT_FALSE(result.File);
        // Work queued and made but never taken goes with the workers.
        for (Integer i = 2; i < 6; ++i) workers.Enqueue({i, dir_ + "a.png", dir_ + "d" + std::to_string(i) + ".png", ops});
        // Taking item 5 waits for the last queued job, while items 2 to 4 stay untaken when the
        // workers go out of scope.
        ASSERT_TRUE(Take(workers, 5, result));
    }
    // Only the source and the committed b.bmp remain, with no d*.png left over from the dropped
    // work.
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.png", "b.bmp"}));
}

}  // namespace
