/*
 * Buffered reading over a TStream. Fill replaces the buffer with the next chunk and moves
 * FBufferStart past the bytes already given. Read, Append, SkipSubBlocks and the inline byte
 * readers draw from the buffer and refill only when it is used up. The reader's position is
 * FBufferStart + FNext, so the stream itself runs ahead of the reader until Sync moves it back.
 * Restart drops the buffer once something else has moved the stream.
 */
#include "imaging/formats/stream_reader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kChunk = 64 * 1024;

}  // namespace

// A short stream gets a buffer of its size (a small picture is read with a small buffer).
TImgStreamReader::TImgStreamReader(TStream* Stream)
    : FStream(Stream),
      FChunk(size_t(std::clamp<Int64>(Stream->GetSize() - Stream->GetPosition(), 16, Int64(kChunk)))),
      FBuffer(std::make_unique_for_overwrite<Byte[]>(FChunk)) {
    // Fill adds FEnd to FBufferStart, so FBufferStart must start at the stream's current position.
    // The clamp sizes the buffer: 100 bytes left give 100, 5 left give 16, a megabyte gives 64
    // KiB.
    FBufferStart = Stream->GetPosition();
}

bool TImgStreamReader::Fill() {
    // Adding FEnd rather than FNext is right because every caller calls Fill only once FNext has
    // reached FEnd.
    FBufferStart += Int64(FEnd);
    FNext = FEnd = 0;
    const Int64 got = FStream->Read(FBuffer.get(), Int64(FChunk));
    // A zero or negative read counts as the end and leaves the buffer empty.
    FEnd = got > 0 ? size_t(got) : 0;
    return FEnd > 0;
}

Int64 TImgStreamReader::Read(void* Dest, Int64 Count) {
    Int64 done = 0;
    auto* out = static_cast<Byte*>(Dest);
    while (done < Count) {
        // Running out is not an error: the loop stops and the caller sees fewer than Count bytes.
        if (FNext == FEnd && !Fill()) break;
        const size_t n = size_t(std::min<Int64>(Count - done, Int64(FEnd - FNext)));
        if (out) std::memcpy(out + done, FBuffer.get() + FNext, n);
        FNext += n;
        done += Int64(n);
    }
    return done;
}

Int64 TImgStreamReader::Append(std::vector<Byte>& Dest, Int64 Count) {
    const size_t at = Dest.size();
    Dest.resize(at + size_t(Count));
    const Int64 got = Read(Dest.data() + at, Count);
    // Dest is grown first and then shrunk back to what was read, so a short stream leaves no
    // unread tail of zeros.
    Dest.resize(at + size_t(got));
    return got;
}

bool TImgStreamReader::SkipSubBlocks() {
    for (;;) {
        const Integer n = ReadByte();
        if (n < 0) return false;
        if (n == 0) return true;
        // A length byte of n means n bytes must follow. Skipping fewer means the stream ended
        // inside a block.
        if (Skip(n) < n) return false;
    }
}

void TImgStreamReader::Sync() { FStream->SetPosition(GetPosition()); }

void TImgStreamReader::Restart() {
    FBufferStart = FStream->GetPosition();
    FNext = FEnd = 0;
}
