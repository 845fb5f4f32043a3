#include "catalogue/thumb_workers.h"

#include <algorithm>
#include <chrono>

#include "catalogue/img_functions.h"
#include "catalogue/lm_types.h"
#include "catalogue/thumb_cache.h"
#include "framework/graphics.h"
#include "framework/thread.h"
#include "framework/window_backend.h"
#include "imaging/bitmap_routines.h"
#include "imaging/formats/codec_support.h"
#include "imaging/formats/imago_io.h"
#include "imaging/resample.h"

namespace {

// The size a Width x Height picture takes fitted into the job's box (smaller pictures are
// enlarged).
void FittedSize(Integer Width, Integer Height, const TThumbJob& Job, Integer& W, Integer& H) {
    const TRect fit = FitRectInBox(Width, Height, Job.BoxWidth, Job.BoxHeight, 0, 0, true, true, false, false);
    W = std::max<Integer>(1, fit.Right - fit.Left);
    H = std::max<Integer>(1, fit.Bottom - fit.Top);
}

// A picture many times the box (one that cannot be decoded at a smaller size) is first averaged
// down in whole blocks to about twice the box, so that the filter reads a few pixels per
// thumbnail pixel rather than hundreds: the factor for a Width x Height picture, 1 for none.
Integer BlockFactor(Integer Width, Integer Height, const TThumbJob& Job) {
    if (!Job.HighQuality) return 1;
    Integer w = 0, h = 0;
    FittedSize(Width, Height, Job, w, h);
    return std::max<Integer>(1, std::min(Width / (2 * w), Height / (2 * h)));
}

// Fits the picture into the job's box and resamples it there. Width x Height is the picture's
// own size: the bitmap holds it, or with Shrunk holds it averaged down by BlockFactor already.
bool FitToBox(TImgFunctions* Img, TBitmap* Bitmap, const TThumbJob& Job, Integer Width, Integer Height, bool Shrunk) {
    if (Bitmap->GetEmpty()) return false;
    if (Bitmap->GetPixelFormat() != pf24bit) Bitmap->SetPixelFormat(pf24bit);
    Integer w = 0, h = 0;
    FittedSize(Width, Height, Job, w, h);
    const Integer factor = BlockFactor(Width, Height, Job);
    if (!Shrunk && factor >= 2) {
        TBitmap shrunk;
        ShrinkByBlocks(Bitmap, &shrunk, factor);
        CopyBitmap(&shrunk, Bitmap);
    }
    return Img->ResampleBitmap(Bitmap, w, false, false, Job.HighQuality, h);
}

bool FitToBox(TImgFunctions* Img, TBitmap* Bitmap, const TThumbJob& Job) {
    return FitToBox(Img, Bitmap, Job, Bitmap->GetWidth(), Bitmap->GetHeight(), false);
}

// The memory of the pictures the workers decode whole (formats read only whole), shared by every
// worker of the process: a decode waits while those under way hold so much that with it they
// would pass the allowance, unless none is under way, so that a folder of huge pictures is
// decoded a few at a time rather than one on every worker at once.
class TWholeDecodes {
public:
    void SetAllowance(size_t Bytes) {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FAllowance = Bytes;
        }
        FFree.notify_all();
    }
    void Take(size_t Bytes) {
        std::unique_lock<std::mutex> lock(FMutex);
        FFree.wait(lock, [&] { return FHeld == 0 || FHeld + Bytes <= FAllowance; });
        FHeld += Bytes;
    }
    void Give(size_t Bytes) {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FHeld -= Bytes;
        }
        FFree.notify_all();
    }

private:
    std::mutex FMutex;
    std::condition_variable FFree;
    size_t FAllowance = TThumbWorkers::DefaultWholeDecodeBytes;
    size_t FHeld = 0;
};

TWholeDecodes& WholeDecodes() {
    static TWholeDecodes decodes;
    return decodes;
}

// One decode's share of the allowance, given back when it goes.
class TWholeDecode {
public:
    TWholeDecode() = default;
    TWholeDecode(const TWholeDecode&) = delete;
    TWholeDecode& operator=(const TWholeDecode&) = delete;
    ~TWholeDecode() {
        if (FBytes) WholeDecodes().Give(FBytes);
    }
    void Take(size_t Bytes) {
        WholeDecodes().Take(Bytes);
        FBytes = Bytes;
    }

private:
    size_t FBytes = 0;
};

// The file decoded for the thumbnail: a JPEG at a reduced scale and a PNG reduced while it is read
// (LoadGraphicAtSize), a bitmap file averaged down by BlockFactor as its rows are read, so that
// its whole picture never exists and the blocks are those FitToBox would average; anything else
// whole, once Whole holds its share of the memory for it (a PNG counts whole, reduced or not).
// Width x Height becomes the picture's size to fit, Shrunk whether the bitmap holds it averaged
// down by BlockFactor already.
bool LoadForThumbnail(TImgFunctions* Img, TBitmap* Bitmap, const TThumbJob& Job, Integer& Width, Integer& Height,
                      bool& Shrunk, TWholeDecode& Whole) {
    Integer factor = 1;
    TImageProperties props;
    const bool known = !TImgFunctions::IsJPEGFile(Job.FullName) && Img->GetImageFileProperties(Job.FullName, props);
    if (known && Job.HighQuality && props.FileType == ioBMP) factor = BlockFactor(props.Width, props.Height, Job);
    if (known && factor < 2) Whole.Take(size_t(props.Width) * size_t(props.Height) * 3);
    TIOParamsVals* params = Img->GetIO()->GetParams();
    params->BMPShrinkFactor = factor;
    Img->GetIO()->SetBackground(Job.Background);
    bool ok = false;
    try {
        ok = Img->LoadGraphicAtSize(Bitmap, Job.FullName, false, Job.BoxWidth, Job.BoxHeight);
    } catch (...) {
        params->BMPShrinkFactor = 0;
        throw;
    }
    params->BMPShrinkFactor = 0;
    // A file cut short, or whose data is damaged, has the thumbnail of what it holds.
    if (!ok && ImgShowsPartRead(Img->GetIO()->GetLoadFailure()) && Bitmap->GetWidth() > 0 && Bitmap->GetHeight() > 0)
        ok = true;
    if (!ok) return false;
    // Rows were averaged down unless the file held runs, or a JPEG or PNG picture.
    Shrunk = factor >= 2 && params->Width == props.Width && params->Height == props.Height &&
             Bitmap->GetWidth() == (props.Width + factor - 1) / factor &&
             Bitmap->GetHeight() == (props.Height + factor - 1) / factor;
    Width = Shrunk ? props.Width : Bitmap->GetWidth();
    Height = Shrunk ? props.Height : Bitmap->GetHeight();
    return true;
}

}  // namespace

void MakeThumbnail(TImgFunctions* Img, TThumbResult& Result) {
    const TThumbJob& job = Result.Job;
    auto bitmap = std::make_unique<TBitmap>();
    Integer width = 0, height = 0;
    bool shrunk = false;
    TWholeDecode whole;
    if (!job.PermanentFile.empty() && Img->LoadGraphic(bitmap.get(), job.PermanentFile, false) &&
        FitToBox(Img, bitmap.get(), job)) {
        Result.Source = tsPermanent;
    } else if (!job.DiskFile.empty() && ReadThumbnailFile(Img, bitmap.get(), job.DiskFile) &&
               FitToBox(Img, bitmap.get(), job)) {
        Result.Source = tsDisk;
    } else if (LoadForThumbnail(Img, bitmap.get(), job, width, height, shrunk, whole) &&
               FitToBox(Img, bitmap.get(), job, width, height, shrunk)) {
        Result.Source = tsDecoded;
        if (!job.StoreFile.empty())
            Result.Stored = WriteThumbnailFile(Img, bitmap.get(), job.StoreFile, job.StoreJPEG, 90);
    } else {
        Result.Source = tsFailed;
        return;
    }
    Result.Bitmap = std::move(bitmap);
}

// What the queued deliveries share with the workers object: its address while it lives. Only
// the user-interface thread reads or clears it.
struct TThumbWorkers::TShared {
    TThumbWorkers* Owner = nullptr;
    TDeliver Deliver;
};

void TThumbWorkers::SetWholeDecodeBytes(size_t Bytes) {
    WholeDecodes().SetAllowance(Bytes);
}

Integer TThumbWorkers::DefaultCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp<Integer>(Integer(cores), 1, 8);
}

TThumbWorkers::TThumbWorkers(Integer Count, TDeliver Deliver, TThumbMaker Maker)
    : FShared(std::make_shared<TShared>()), FMaker(std::move(Maker)) {
    FShared->Owner = this;
    FShared->Deliver = std::move(Deliver);
    const Integer count = Count > 0 ? std::min<Integer>(Count, 8) : DefaultCount();
    // The image components are made here, on the user-interface thread, and each is used by its
    // worker alone until the workers have ended.
    for (Integer i = 0; i < count; ++i) FImgs.push_back(new TImgFunctions(nullptr));
    for (TImgFunctions* img : FImgs) FThreads.emplace_back([this, img] { Run(img); });
}

TThumbWorkers::~TThumbWorkers() {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FStop = true;
        FQueue.clear();
    }
    FWake.notify_all();
    for (std::thread& t : FThreads) t.join();
    for (TImgFunctions* img : FImgs) img->Free();
    FShared->Owner = nullptr;
    FShared->Deliver = nullptr;
}

namespace {

bool Contains(const std::vector<Integer>& Items, Integer Item) {
    return std::find(Items.begin(), Items.end(), Item) != Items.end();
}

size_t PixelBytes(const TThumbResult& Result) {
    TBitmap* b = Result.Bitmap.get();
    return b ? size_t(BytesPerScanline(b->GetWidth(), 24, 32)) * size_t(b->GetHeight()) : 0;
}

}  // namespace

bool TThumbWorkers::PendingLocked(Integer Item) const {
    return FQueue.count(Item) || Contains(FBusy, Item) ||
           std::any_of(FMade.begin(), FMade.end(), [&](const TThumbResult& R) { return R.Job.Item == Item; });
}

void TThumbWorkers::Enqueue(TThumbJob Job) {
    std::vector<TThumbJob> jobs;
    jobs.push_back(std::move(Job));
    Enqueue(std::move(jobs));
}

void TThumbWorkers::Enqueue(std::vector<TThumbJob> Jobs) {
    size_t added = 0;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        for (TThumbJob& job : Jobs) {
            if (PendingLocked(job.Item)) continue;
            const Integer item = job.Item;
            FQueue.emplace(item, std::move(job));
            ++added;
        }
    }
    if (added == 1)
        FWake.notify_one();
    else if (added > 1)
        FWake.notify_all();
}

bool TThumbWorkers::Pending(Integer Item) {
    std::lock_guard<std::mutex> lock(FMutex);
    return PendingLocked(Item);
}

void TThumbWorkers::Clear() {
    std::lock_guard<std::mutex> lock(FMutex);
    FQueue.clear();
}

void TThumbWorkers::Retain(const std::function<bool(Integer Item)>& Keep) {
    std::lock_guard<std::mutex> lock(FMutex);
    std::erase_if(FQueue, [&](const auto& entry) { return !Keep(entry.first); });
}

Integer TThumbWorkers::Outstanding() {
    std::lock_guard<std::mutex> lock(FMutex);
    return Integer(FQueue.size() + FBusy.size() + FMade.size());
}

size_t TThumbWorkers::WaitingBytes() {
    std::lock_guard<std::mutex> lock(FMutex);
    return FMadeBytes;
}

Integer TThumbWorkers::Held() {
    std::lock_guard<std::mutex> lock(FMutex);
    return FHeld;
}

void TThumbWorkers::Run(TImgFunctions* Img) {
    // Thumbnails are background work: the user-interface thread and the decoding of the picture
    // shown get the processor first. A low nice value, not the idle policy: idle workers got no
    // processor at all while other programs kept every core busy, and the thumbnails never came.
    LowerCurrentThreadPriority(tpLower);
    for (;;) {
        TThumbResult result;
        {
            std::unique_lock<std::mutex> lock(FMutex);
            // A worker does not run ahead of the user-interface thread: while what it has not
            // taken yet holds MaxWaitingBytes, the next job waits until a delivery takes some.
            for (;;) {
                if (FStop) return;
                if (!FQueue.empty() && FMadeBytes < MaxWaitingBytes) break;
                const bool held = !FQueue.empty();
                FHeld += held;
                FWake.wait(lock);
                FHeld -= held;
            }
            auto first = FQueue.begin();
            result.Job = std::move(first->second);
            FQueue.erase(first);
            FBusy.push_back(result.Job.Item);
        }
        try {
            FMaker(Img, result);
        } catch (...) {
            result.Bitmap.reset();
            result.Source = tsFailed;
        }
        bool queueDelivery = false;
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FBusy.erase(std::find(FBusy.begin(), FBusy.end(), result.Job.Item));
            if (FStop) return;
            FMadeBytes += PixelBytes(result);
            FMade.push_back(std::move(result));
            queueDelivery = !FDeliveryQueued;
            FDeliveryQueued = true;
        }
        if (queueDelivery) TThread::Queue(nullptr, [shared = FShared] { DeliverMade(shared); });
    }
}

void TThumbWorkers::DeliverMade(const std::shared_ptr<TShared>& Shared) {
    TThumbWorkers* owner = Shared->Owner;
    if (!owner) return;
    // The results there now, for a few milliseconds at most; those left and those made meanwhile
    // come with the next call, queued behind whatever waits for the window now (the user's keys
    // and clicks), so that a burst of results never holds up the answer to the user.
    size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(owner->FMutex);
        count = owner->FMade.size();
    }
    // Then the results left get a call of their own (also after a delivery that raised), or the
    // workers queue one with their next result.
    auto finish = [&Shared] {
        TThumbWorkers* live = Shared->Owner;
        if (!live) return;  // a delivery freed the workers
        bool again = false;
        {
            std::lock_guard<std::mutex> lock(live->FMutex);
            again = !live->FMade.empty();
            live->FDeliveryQueued = again;
        }
        if (again) lumora_backend::PostToLoop([Shared] { DeliverMade(Shared); });
    };
    const auto until = std::chrono::steady_clock::now() + DeliveryTurn;
    for (; count > 0 && Shared->Owner; --count) {
        owner = Shared->Owner;
        TThumbResult result;
        bool release = false;
        {
            std::lock_guard<std::mutex> lock(owner->FMutex);
            result = std::move(owner->FMade.front());
            owner->FMade.pop_front();
            const size_t was = owner->FMadeBytes;
            owner->FMadeBytes -= PixelBytes(result);
            release = was >= MaxWaitingBytes && owner->FMadeBytes < MaxWaitingBytes;
        }
        // Workers held back by the results waiting go on.
        if (release) owner->FWake.notify_all();
        try {
            if (Shared->Deliver) Shared->Deliver(result);
        } catch (...) {
            finish();
            throw;
        }
        if (std::chrono::steady_clock::now() >= until) break;
    }
    finish();
}
