#pragma once
// What the fuzz targets share around a codec call: the input bytes as a stream, and a progress
// record with an aborting flag of its own, and the coders the codec targets install.

#include <cstddef>

#include "framework/stream.h"
#include "imaging/formats/io_params.h"
#include "imaging/formats/lzw_coders.h"

// Fills Stream with Size bytes of Data and rewinds it.
inline void FillFuzzStream(TMemoryStream& Stream, const void* Data, size_t Size) {
    if (Size) Stream.WriteBuffer(Data, Int64(Size));
    Stream.SetPosition(0);
}

// A progress record whose aborting flag is Aborted.
struct TFuzzProgress {
    bool Aborted = false;
    TProgressRec Progress;
    TFuzzProgress() { Progress.Aborting = &Aborted; }
    TFuzzProgress(const TFuzzProgress&) = delete;
    TFuzzProgress& operator=(const TFuzzProgress&) = delete;
};

// Installs the program's LZW coders and a fixed default resolution, once a process, as the
// targets reading LZW-coded pictures need them.
inline void InstallFuzzCoders() {
    static const bool installed = [] {
        InstallLZWCoders();
        SetImgDefaultDpiOverride(96);
        return true;
    }();
    (void)installed;
}
