#pragma once
// The workers of a batch conversion: one thread per core (at most 8), each with its own
// TImgFunctions, converting the queued files in turn. A job is plain data (the file, the chain
// of operations, the name to write); the worker loads the file, turns or flips it, resizes it,
// reduces its colours and writes the converted picture complete as a pending file for the target
// (platform/file_copy.h), which nobody sees until the user-interface thread commits it. Workers
// touch no control, Qt object or setting. The user-interface thread takes the results in the
// order it needs them (Take), so names, questions and deletes follow the files' order whatever
// the order the workers finish in.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/types.h"

class TImgFunctions;
class TPendingFile;

enum TBatchTransform { btNone, btRotate, btFlipHorizontal, btFlipVertical };
enum TBatchResize { brNone, brPercent, brDimensions };

struct TBatchOperations {
    TBatchTransform Transform = btNone;
    Integer Angle = 90;  // clockwise
    TBatchResize Resize = brNone;
    Integer ResizeWidth = 100;  // percent or pixels
    Integer ResizeHeight = 100;
    bool KeepAspect = true;
    // The colour depth item (0 monochrome .. 4 24-bit), -1 to keep the picture's.
    Integer ColourDepth = -1;
    bool HighQuality = true;
    // The JPEG quality of the save (0: the writer's default).
    Integer Quality = 0;
};

// The size a picture of W x H gets: by percentage rounded to nearest (halves to even); by
// dimensions fitted into the box (enlarged or reduced) with the aspect kept, else the box.
void BatchTargetSize(const TBatchOperations& Ops, Integer W, Integer H, Integer& NewW, Integer& NewH);

struct TBatchJob {
    Integer Item = -1;
    std::string Source;
    // The name the converted file is written for (its extension chooses the writer).
    std::string Target;
    TBatchOperations Ops;
};

struct TBatchResult {
    TBatchJob Job;
    bool Loaded = false;
    // The converted picture, complete, for Job.Target; null when a step failed.
    std::unique_ptr<TPendingFile> File;
    // Without File, the errno of the failure when the system gave one (a full drive ...), else 0,
    // and what failed, a sentence for the user: why the file could not be read (its reader's
    // words: "This file is not a JPEG file.", "The file ends before the picture does."), or which
    // step of the conversion failed.
    int Error = 0;
    std::string Cause;
    // With File written over its own source: what that file holds that the converted picture
    // loses, in the words of the question asked first (catalogue/save_over.h); else empty.
    std::vector<std::string> Unkept;
    Integer Width = 0, Height = 0;  // as loaded
};

// Converts one job with the worker's own image component.
void ConvertBatchFile(TImgFunctions* Img, TBatchResult& Result);
using TBatchConverter = std::function<void(TImgFunctions* Img, TBatchResult& Result)>;

class TBatchWorkers {
public:
    // Count 0 takes one per core, at most 8.
    explicit TBatchWorkers(Integer Count, TBatchConverter Convert = ConvertBatchFile);
    // Stops the workers and waits for them; work queued or made and not taken is dropped (its
    // pending files leave nothing on disk).
    ~TBatchWorkers();
    TBatchWorkers(const TBatchWorkers&) = delete;
    TBatchWorkers& operator=(const TBatchWorkers&) = delete;

    static Integer DefaultCount();
    Integer GetCount() const { return Integer(FThreads.size()); }

    // Queues a job; jobs are started in the order queued.
    void Enqueue(TBatchJob Job);
    // The result of Item once it is made, waiting at most TimeoutMs; false when it is not ready
    // yet (or the item was never queued).
    bool Take(Integer Item, TBatchResult& Result, Integer TimeoutMs);
    // Jobs queued, being made or made and not taken.
    Integer Outstanding();

private:
    void Run(TImgFunctions* Img);

    TBatchConverter FConvert;
    std::mutex FMutex;
    std::condition_variable FWake;  // workers: a job or the stop
    std::condition_variable FMadeWake;  // the taker: a result
    std::deque<TBatchJob> FQueue;
    Integer FBusy = 0;
    std::map<Integer, TBatchResult> FMade;
    bool FStop = false;
    std::vector<TImgFunctions*> FImgs;
    std::vector<std::thread> FThreads;
};
