#pragma once
// A zlib stream (Deflate data with its Adler-32 check) inflated a part at a time, its data taken
// from a source as it goes, so that a reader decodes a long stream row by row (checking for a stop
// between rows, its source reading through a TGiveWayStream) rather than whole before its first
// row. ImgInflate (codec_support.h) inflates a stream in memory through it.

#include <cstddef>
#include <functional>
#include <memory>

#include "imaging/formats/codec_support.h"

class TImgInflater {
public:
    // Gives up to Count bytes of the stream's data into Buffer; 0 once they have ended.
    using TSource = std::function<size_t(Byte* Buffer, size_t Count)>;
    explicit TImgInflater(TSource Source);
    ~TImgInflater();
    TImgInflater(const TImgInflater&) = delete;
    TImgInflater& operator=(const TImgInflater&) = delete;

    // Inflates up to Count bytes into Out: fewer once the stream ends, its data ends or it holds
    // what no coder writes. Answers how many.
    size_t Read(Byte* Out, size_t Count);
    // True once no byte more can come.
    bool Ended() const;
    // How the stream ended: it is followed to its end (up to 64 KiB past the bytes read, which no
    // reader uses) so that its check is made. The answer stays once given.
    TImgInflateEnd End();

private:
    struct TState;
    std::unique_ptr<TState> F;
};
