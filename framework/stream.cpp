/*
 * Byte streams sharing the TStream interface: ReadBuffer, WriteBuffer, CopyFrom and GetSize are
 * written once on top of the virtual Read, Write and Seek. THandleStream maps those calls onto an
 * OS file handle, and the memory streams map them onto a block of bytes. TFileStream opens or
 * creates its handle in the constructor and closes it in the destructor. TCustomMemoryStream reads
 * from whatever block SetPointer last gave it. TMemoryStream owns that block as a vector and calls
 * SetPointer after every resize, so the pointer and size stay in step with the vector.
 */
#include "framework/stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/memory_limits.h"
#include "framework/sysutils.h"

// ---------------------------------------------------------------------------------------------
// TStream

void TStream::ReadBuffer(void* Buffer, Int64 Count) {
    auto p = static_cast<Byte*>(Buffer);
    Int64 done = 0;
    // Loops because Read may return fewer bytes than asked. A return of zero or less counts as
    // failure, so a stream that ends early raises EReadError instead of leaving the buffer partly
    // filled.
    while (done < Count) {
        Int64 n = Read(p + done, Count - done);
        if (n <= 0) throw EReadError("Stream read error");
        done += n;
    }
}

void TStream::WriteBuffer(const void* Buffer, Int64 Count) {
    auto p = static_cast<const Byte*>(Buffer);
    Int64 done = 0;
    // Same loop as ReadBuffer: a partial Write is resumed where it stopped, and a zero return
    // raises EWriteError.
    while (done < Count) {
        Int64 n = Write(p + done, Count - done);
        if (n <= 0) throw EWriteError("Stream write error");
        done += n;
    }
}

Int64 TStream::CopyFrom(TStream* Source, Int64 Count) {
    // A Count of zero or less means the whole source: the source is rewound and its full size is
    // copied, so its current position is ignored in that case.
    if (Count <= 0) {
        Source->SetPosition(0);
        Count = Source->GetSize();
    }
    constexpr Int64 kBufferSize = 0xF000;
    // The buffer is at most one chunk and never larger than Count, so a small copy allocates only
    // what it needs.
    std::vector<Byte> buffer(static_cast<size_t>(std::min(Count, kBufferSize)));
    for (Int64 left = Count; left > 0;) {
        Int64 n = std::min(left, kBufferSize);
        Source->ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        left -= n;
    }
    // After the whole-source case, the returned count is the source's size.
    return Count;
}

// Finds the size by seeking to the end and back, so the position is unchanged afterwards, but the
// stream must support Seek.
Int64 TStream::GetSize() {
    Int64 pos = Seek(0, soCurrent);
    Int64 size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

// ---------------------------------------------------------------------------------------------
// THandleStream and TFileStream

Int64 THandleStream::Read(void* Buffer, Int64 Count) {
    Int64 n = FileRead(FHandle, Buffer, Count);
    // A failed read is reported as zero bytes, which ReadBuffer turns into EReadError.
    return n < 0 ? 0 : n;
}

Int64 THandleStream::Write(const void* Buffer, Int64 Count) {
    Int64 n = FileWrite(FHandle, Buffer, Count);
    return n < 0 ? 0 : n;
}

Int64 THandleStream::Seek(Int64 Offset, TSeekOrigin Origin) {
    return FileSeek(FHandle, Offset, static_cast<Integer>(Origin));
}

Int64 THandleStream::GetSize() {
    struct stat st{};
    // Regular files report their size through fstat without moving the position. Other handles
    // fall back to the seek-based TStream::GetSize.
    if (fstat(FHandle, &st) == 0 && S_ISREG(st.st_mode)) return static_cast<Int64>(st.st_size);
    return TStream::GetSize();
}

void THandleStream::SetSize(Int64 NewSize) {
    // The position moves to NewSize first, so after truncating or extending it sits at the new
    // end.
    Seek(NewSize, soBeginning);
    if (ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0) {
        // errno is copied before the message is built, so later calls cannot alter the reported
        // code.
        int err = errno;
        throw EOSError(Format("System Error.  Code: %d.\n%s", {ErrnoToOSError(err), std::strerror(err)}));
    }
}

TFileStream::TFileStream(const std::string& AFileName, Word Mode) : THandleStream(INVALID_HANDLE_VALUE),
                                                                    FFileName(AFileName) {
    // fmCreate is tested as a whole bit pattern, so only a Mode holding all its bits creates the
    // file; any other Mode opens an existing file with Mode passed through.
    if ((Mode & fmCreate) == fmCreate) {
        FHandle = FileCreate(AFileName);
        if (FHandle == INVALID_HANDLE_VALUE) {
            SetLastOSError(errno);
            const char* reason = std::strerror(errno);
            throw EFCreateError(Format("Cannot create file \"%s\". %s", {AFileName, reason}));
        }
    } else {
        FHandle = FileOpen(AFileName, Mode);
        if (FHandle == INVALID_HANDLE_VALUE) {
            SetLastOSError(errno);
            const char* reason = std::strerror(errno);
            throw EFOpenError(Format("Cannot open file \"%s\". %s", {AFileName, reason}));
        }
    }
}

TFileStream::~TFileStream() {
    FileClose(FHandle);
}

// ---------------------------------------------------------------------------------------------
// Memory streams

void TCustomMemoryStream::SetPointer(void* Ptr, Int64 Size) {
    FMemory = Ptr;
    FSize = Size;
}

Int64 TCustomMemoryStream::Read(void* Buffer, Int64 Count) {
    // Nothing is read for a negative position, a non-positive Count or a position at or past the
    // end; otherwise at most the remaining bytes are copied. Example: FSize 10, FPosition 8, Count
    // 5 copies 2 bytes and leaves FPosition at 10.
    if (FPosition < 0 || Count <= 0 || FPosition >= FSize) return 0;
    Int64 n = std::min(Count, FSize - FPosition);
    std::memcpy(Buffer, static_cast<const Byte*>(FMemory) + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

Int64 TCustomMemoryStream::Seek(Int64 Offset, TSeekOrigin Origin) {
    switch (Origin) {
    // Seek does not clamp, so the position may go negative or past FSize. Read then returns 0, and
    // TMemoryStream::Write refuses negative positions and fills a gap past the end with zero
    // bytes.
    case soBeginning: FPosition = Offset; break;
    case soCurrent: FPosition += Offset; break;
    case soEnd: FPosition = FSize + Offset; break;
    }
    return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream* Stream) {
    // Writes the whole block whatever the current position.
    if (FSize > 0) Stream->WriteBuffer(FMemory, FSize);
}

void TCustomMemoryStream::SaveToFile(const std::string& FileName) {
    TFileStream file(FileName, fmCreate);
    SaveToStream(&file);
}

namespace {
const char* const SMemoryStreamError = "Out of memory while expanding memory stream";
}

void TMemoryStream::Resize(Int64 NewSize) {
    // The size is checked against MemoryCanHold before resizing, and the resize itself runs under
    // AllocateOrRaise with the same message.
    if (!MemoryCanHold(UInt64(NewSize))) throw EOutOfMemory(SMemoryStreamError);
    AllocateOrRaise([&] { FBuffer.resize(static_cast<size_t>(NewSize)); }, SMemoryStreamError);
    // The pointer is taken again after every resize because the vector may have moved; an empty
    // buffer is recorded as null.
    SetPointer(FBuffer.empty() ? nullptr : FBuffer.data(), NewSize);
}

Int64 TMemoryStream::Write(const void* Buffer, Int64 Count) {
    if (FPosition < 0 || Count <= 0) return 0;
    // Rejects a write whose end would overflow Int64, instead of letting the position wrap.
    if (Count > INT64_MAX - FPosition) throw EOutOfMemory(SMemoryStreamError);
    Int64 end = FPosition + Count;
    // Memory the buffer already holds needs no checks (small writes in a row grow it here).
    if (end > GetSize()) {
        // Within the vector's capacity, resize does not reallocate, so Resize's memory checks are
        // skipped. A position past the old end leaves zero bytes in the gap.
        if (UInt64(end) <= FBuffer.capacity()) {
            FBuffer.resize(size_t(end));
            SetPointer(FBuffer.data(), end);
        } else {
            Resize(end);
        }
    }
    std::memcpy(FBuffer.data() + FPosition, Buffer, static_cast<size_t>(Count));
    FPosition = end;
    return Count;
}

void TMemoryStream::SetSize(Int64 NewSize) {
    // Negative sizes become zero, and a position past the new end is pulled back to it.
    if (NewSize < 0) NewSize = 0;
    Resize(NewSize);
    if (FPosition > NewSize) FPosition = NewSize;
}

void TMemoryStream::Clear() {
    FBuffer.clear();
    // shrink_to_fit asks the vector to give back its capacity, so the memory is released and not
    // just emptied.
    FBuffer.shrink_to_fit();
    SetPointer(nullptr, 0);
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
    // The source is rewound and read in full. SetSize sizes FBuffer first so that ReadBuffer can
    // fill it directly. This stream's position is kept unless it lies past the new size.
    Stream->SetPosition(0);
    Int64 count = Stream->GetSize();
    SetSize(count);
    if (count > 0) Stream->ReadBuffer(FBuffer.data(), count);
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}
