#pragma once
// A reader's view of its stream that gives way to a stop: every so many bytes read it reports
// progress (so a caller that stops the read from its progress event is heard), and once the
// aborting flag is set it gives nothing more, as if the data had ended. A reader whose decoder
// takes its data from the stream in one long call (a GIF frame's codes) reads through it; the
// reader tells the stop apart from an early end by the flag.

#include "framework/stream.h"
#include "imaging/img_types.h"

class TGiveWayStream : public TStream {
    LUMORA_CLASS(TGiveWayStream, TStream)
public:
    // Reports at most every this many bytes.
    static constexpr Int64 kReportEvery = 64 * 1024;

    TGiveWayStream(TStream* Source, const TProgressRec& Progress) : FSource(Source), FProgress(Progress) {}

    Int64 Read(void* Buffer, Int64 Count) override;
    Int64 Write(const void* Buffer, Int64 Count) override { return FSource->Write(Buffer, Count); }
    Int64 Seek(Int64 Offset, TSeekOrigin Origin) override { return FSource->Seek(Offset, Origin); }
    Int64 GetSize() override { return FSource->GetSize(); }

private:
    TStream* FSource;
    const TProgressRec& FProgress;
    Int64 FSinceReport = 0;
};
