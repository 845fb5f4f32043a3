#include "imaging/formats/img_inflater.h"

#include <algorithm>
#include <vector>

#include <zlib.h>

namespace {

// The stream's data is taken from the source this many bytes at a time.
constexpr size_t kInflaterInput = 64 * 1024;

}  // namespace

struct TImgInflater::TState {
    TSource Source;
    z_stream Z{};
    bool Open = false;
    int Status = Z_OK;
    bool SourceEnded = false;
    bool HasEnd = false;
    TImgInflateEnd EndState = TImgInflateEnd::Whole;
    std::vector<Byte> In;

    // One call of inflate into Out, its data taken from the source when all given is used.
    void Step(Byte* Out, size_t Count) {
        if (Z.avail_in == 0 && !SourceEnded) {
            In.resize(kInflaterInput);
            const size_t n = Source(In.data(), In.size());
            SourceEnded = n == 0;
            Z.next_in = In.data();
            Z.avail_in = uInt(n);
        }
        Z.next_out = Out;
        Z.avail_out = uInt(std::min<size_t>(Count, 0xFFFFFFFFu));
        Status = inflate(&Z, Z_NO_FLUSH);
    }
};

TImgInflater::TImgInflater(TSource Source) : F(std::make_unique<TState>()) {
    F->Source = std::move(Source);
    F->Open = inflateInit(&F->Z) == Z_OK;
    if (!F->Open) F->Status = Z_DATA_ERROR;
}

TImgInflater::~TImgInflater() {
    if (F->Open) inflateEnd(&F->Z);
}

size_t TImgInflater::Read(Byte* Out, size_t Count) {
    size_t done = 0;
    while (done < Count && F->Status == Z_OK) {
        const uLong before = F->Z.total_out;
        F->Step(Out + done, Count - done);
        done += size_t(F->Z.total_out - before);
    }
    return done;
}

bool TImgInflater::Ended() const {
    return F->Status != Z_OK;
}

TImgInflateEnd TImgInflater::End() {
    if (F->HasEnd) return F->EndState;
    // The bytes past those read go nowhere; the stream's check comes at its end.
    constexpr size_t kPastWanted = 65536;
    Byte scratch[4096];
    size_t past = 0;
    while (F->Status == Z_OK && past < kPastWanted) {
        const uLong before = F->Z.total_out;
        F->Step(scratch, sizeof scratch);
        past += size_t(F->Z.total_out - before);
    }
    // (Too far past the bytes read to follow: taken as whole.)
    const bool followed = F->Status == Z_OK;
    F->HasEnd = true;
    if (F->Status == Z_STREAM_END || followed) F->EndState = TImgInflateEnd::Whole;
    // Z_BUF_ERROR: no progress was possible, every byte having been taken before the end.
    else if (F->Status == Z_BUF_ERROR && F->Z.avail_in == 0 && F->SourceEnded)
        F->EndState = TImgInflateEnd::Unended;
    else
        F->EndState = TImgInflateEnd::Damaged;
    return F->EndState;
}
