/*
 * Converts batch jobs on a pool of threads and hands each result back by item number. Each thread
 * runs Run with its own TImgFunctions: it waits on FWake for a job, takes the queue's front, runs
 * FConvert outside the lock and files the result in FMade, then wakes takers through FMadeWake.
 * Take waits for one item's result, so the user-interface thread reads results in its own order.
 * FMutex guards the queue, FBusy, FMade and FStop. The destructor stops and joins every thread
 * before dropping unread results and freeing the components.
 */
#include "catalogue/batch_workers.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "catalogue/img_functions.h"
#include "catalogue/save_over.h"
#include "catalogue/thumb_workers.h"
#include "framework/file_utils.h"
#include "framework/graphics.h"
#include "framework/stream.h"
#include "imaging/formats/imago_io.h"
#include "imaging/img_proc.h"
#include "platform/file_copy.h"

namespace {

// Attaches the work bitmap to the worker's components for one job.
class TWorkBitmap {
public:
    TWorkBitmap(TImgFunctions* Img, TBitmap* Bitmap) : FImg(Img) {
        Img->GetIO()->SetAttachedBitmap(Bitmap);
        Img->GetProc()->SetAttachedBitmap(Bitmap);
    }
    ~TWorkBitmap() {
        FImg->GetIO()->SetAttachedBitmap(nullptr);
        FImg->GetProc()->SetAttachedBitmap(nullptr);
    }
    TWorkBitmap(const TWorkBitmap&) = delete;
    TWorkBitmap& operator=(const TWorkBitmap&) = delete;

private:
    TImgFunctions* FImg;
};

}  // namespace

void BatchTargetSize(const TBatchOperations& Ops, Integer W, Integer H, Integer& NewW, Integer& NewH) {
    NewW = W;
    NewH = H;
    switch (Ops.Resize) {
    case brNone: break;
    case brPercent: {
        // With KeepAspect the width percent scales both sides: 1000 x 750 at 50 gives 500 x 375.
        // Halves round to even: 3 at 50% gives 2, and so does 5.
        const Integer heightPercent = Ops.KeepAspect ? Ops.ResizeWidth : Ops.ResizeHeight;
        // Rounded to nearest, halves to even.
        NewW = Integer(std::nearbyint(double(W) * Ops.ResizeWidth / 100.0));
        NewH = Integer(std::nearbyint(double(H) * heightPercent / 100.0));
        break;
    }
    case brDimensions:
        NewW = Ops.ResizeWidth;
        NewH = Ops.ResizeHeight;
        if (Ops.KeepAspect) {
            NewW = W;
            NewH = H;
            TImgFunctions::FitImageSize(NewW, NewH, Ops.ResizeWidth, Ops.ResizeHeight);
        }
        break;
    }
    // A zero percent or an empty box still gives at least 1 x 1.
    NewW = std::max<Integer>(1, NewW);
    NewH = std::max<Integer>(1, NewH);
}

void ConvertBatchFile(TImgFunctions* Img, TBatchResult& Result) {
    const TBatchJob& job = Result.Job;
    const TBatchOperations& ops = job.Ops;
    TBitmap bitmap;
    // Declared after bitmap, attached is destroyed first, so the components are detached before
    // the bitmap goes.
    TWorkBitmap attached(Img, &bitmap);
    TImagoIO* io = Img->GetIO();
    TImagoProc* proc = Img->GetProc();
    if (!Img->TryLoadIOFromFile(io, job.Source, true)) {
        // The reader's own words; a file that is gone or could not be opened says so.
        const bool there = FileExists(job.Source);
        // A readable file gets its reader's message, or a general one when the reader gave none.
        Result.Cause = there && !io->GetLoadFailure().empty() ? io->GetLoadFailure()
                       : there                                ? "The file could not be read as a picture."
                                                              : "The file is not there any more.";
        return;
    }
    // Loaded and the size are set before any later step can fail, so a failed result still reports
    // them.
    Result.Loaded = true;
    Result.Width = bitmap.GetWidth();
    Result.Height = bitmap.GetHeight();
    switch (ops.Transform) {
    case btNone: break;
    case btRotate: Img->RotateProc(proc, ops.Angle, ops.HighQuality); break;
    case btFlipHorizontal: proc->Flip(0); break;
    case btFlipVertical: proc->Flip(1); break;
    }
    if (ops.Resize != brNone) {
        Integer w = 0, h = 0;
        BatchTargetSize(ops, bitmap.GetWidth(), bitmap.GetHeight(), w, h);
        if (!Img->ResampleProc(proc, w, false, ops.HighQuality, h)) {
            Result.Cause = "The picture could not be resized.";
            return;
        }
    }
    if (ops.ColourDepth >= 0 && !Img->ReduceColourDepth(proc, io, ops.ColourDepth)) {
        Result.Cause = "The picture's colour depth could not be set.";
        return;
    }
    if (ops.Quality > 0) io->GetParams()->JPEGQuality = ops.Quality;
    TMemoryStream encoded;
    // The picture is encoded into memory first; an abort or an empty stream stops here, before any
    // pending file exists.
    io->SaveToStreamForName(&encoded, job.Target);
    if (io->GetAborting() || encoded.GetSize() == 0) {
        Result.Cause = "The picture could not be written as a " + ExtractFileExt(job.Target) + " file.";
        return;
    }
    Result.Unkept = UnkeptBySavingOver(*io->GetParams(), &bitmap, job.Target);
    auto file = std::make_unique<TPendingFile>(job.Target);
    file->Write(std::string_view(static_cast<const char*>(encoded.GetMemory()), size_t(encoded.GetSize())));
    Result.File = std::move(file);
}

Integer TBatchWorkers::DefaultCount() { return TThumbWorkers::DefaultCount(); }

TBatchWorkers::TBatchWorkers(Integer Count, TBatchConverter Convert) : FConvert(std::move(Convert)) {
    // A count of 0 or below takes DefaultCount; a larger one is capped at 8.
    const Integer count = Count > 0 ? std::min<Integer>(Count, 8) : DefaultCount();
    // Made here, on the user-interface thread; each is used by its worker alone.
    for (Integer i = 0; i < count; ++i) FImgs.push_back(new TImgFunctions(nullptr));
    for (TImgFunctions* img : FImgs) FThreads.emplace_back([this, img] { Run(img); });
}

TBatchWorkers::~TBatchWorkers() {
    {
        // Stopping and clearing under the lock keeps workers from taking new jobs; a job already
        // running finishes, but Run discards its result.
        std::lock_guard lock(FMutex);
        FStop = true;
        FQueue.clear();
    }
    FWake.notify_all();
    for (std::thread& t : FThreads) t.join();
    // Only after the joins can no worker still be adding to FMade.
    FMade.clear();
    for (TImgFunctions* img : FImgs) img->Free();
}

void TBatchWorkers::Enqueue(TBatchJob Job) {
    {
        std::lock_guard lock(FMutex);
        FQueue.push_back(std::move(Job));
    }
    FWake.notify_one();
}

bool TBatchWorkers::Take(Integer Item, TBatchResult& Result, Integer TimeoutMs) {
    std::unique_lock lock(FMutex);
    // A negative timeout becomes 0, a single check. A never-queued item is simply never found.
    if (!FMadeWake.wait_for(lock, std::chrono::milliseconds(std::max<Integer>(0, TimeoutMs)),
                            [&] { return FMade.count(Item) > 0; }))
        return false;
    auto made = FMade.find(Item);
    // A result is taken once; a second Take on the same item waits and fails.
    Result = std::move(made->second);
    FMade.erase(made);
    return true;
}

Integer TBatchWorkers::Outstanding() {
    std::lock_guard lock(FMutex);
    // FBusy counts jobs out of the queue but not yet in FMade, so each job counts exactly once.
    return Integer(FQueue.size() + FMade.size()) + FBusy;
}

void TBatchWorkers::Run(TImgFunctions* Img) {
    for (;;) {
        TBatchResult result;
        {
            std::unique_lock lock(FMutex);
            FWake.wait(lock, [&] { return FStop || !FQueue.empty(); });
            // A stop wins over jobs still queued.
            if (FStop) return;
            result.Job = std::move(FQueue.front());
            FQueue.pop_front();
            ++FBusy;
        }
        // Cleared so that Error reflects only this job's failure.
        SetLastOSError(0);
        try {
            FConvert(Img, result);
        } catch (const std::exception& e) {
            result.File.reset();
            // A Cause already set by a failing step is kept over the exception's text.
            if (result.Cause.empty()) result.Cause = e.what();
        } catch (...) {
            result.File.reset();
        }
        if (!result.File) result.Error = GetLastOSError();
        {
            std::lock_guard lock(FMutex);
            --FBusy;
            if (!FStop) {
                const Integer item = result.Job.Item;
                FMade.emplace(item, std::move(result));
            }
        }
        // Every waiting Take is woken, since each waits for its own item and one wake could reach
        // the wrong taker.
        FMadeWake.notify_all();
    }
}
