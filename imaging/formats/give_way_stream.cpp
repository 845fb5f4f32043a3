/*
 * Reads pass to the source in pieces ending at each kReportEvery boundary, where progress is
 * reported; once the aborting flag is set, reading stops short.
 */
#include "imaging/formats/give_way_stream.h"

#include <algorithm>

Int64 TGiveWayStream::Read(void* Buffer, Int64 Count) {
    Int64 done = 0;
    auto* out = static_cast<Byte*>(Buffer);
    while (done < Count && !FProgress.IsAborting()) {
        if (FSinceReport >= kReportEvery) {
            FSinceReport = 0;
            FProgress.Report();
            // Loops back so a stop set during the report is seen before more is read.
            continue;
        }
        const Int64 got = FSource->Read(out + done, std::min(Count - done, kReportEvery - FSinceReport));
        if (got <= 0) break;
        done += got;
        FSinceReport += got;
    }
    return done;
}
