/*
 * Caches thumbnails at three levels: an in-memory ring of bitmap copies keyed by the source's full
 * name, a disk cache folder of thumbnail files, and a folder of permanent thumbnails. Disk-cache
 * file names come from the source name and its modification date, and an index file lists the
 * names one per line, oldest first. WriteThumbnailFile and ReadThumbnailFile do all file I/O for
 * the disk cache, and the permanent folder writes through WriteThumbnailFile too. The disk cache
 * needs SetDirectory first, which loads the index; Stored and Touch then move names to the end, so
 * position 0 is the one evicted.
 */
#include "catalogue/thumb_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>

#include "catalogue/img_functions.h"
#include "catalogue/lm_types.h"
#include "framework/atomic_file.h"
#include "framework/exceptions.h"
#include "framework/file_utils.h"
#include "framework/graphics.h"
#include "framework/stream.h"
#include "framework/sysutils.h"
#include "imaging/formats/imago_io.h"
#include "platform/file_copy.h"

namespace {

// The index holds one name per line, so a name with CR or LF would split into two entries when
// loaded.
bool HasLineBreak(const std::string& S) {
    return S.find_first_of("\r\n") != std::string::npos;
}

// False when stat fails (no such path) or the path is a directory or device, so neither is opened
// as an image.
bool IsRegularFile(const std::string& FileName) {
    struct stat st {};
    return stat(FileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Keeps a bitmap attached to an I/O component for one call.
class TIOAttachment {
public:
    TIOAttachment(TImagoIO* IO, TBitmap* Bitmap) : FIO(IO) { IO->SetAttachedBitmap(Bitmap); }
    // Detaches even when the call throws, so the I/O component is not left pointing at the
    // caller's bitmap.
    ~TIOAttachment() { FIO->SetAttachedBitmap(nullptr); }
    TIOAttachment(const TIOAttachment&) = delete;
    TIOAttachment& operator=(const TIOAttachment&) = delete;

private:
    TImagoIO* FIO;
};

}  // namespace

// ---- memory ring -------------------------------------------------------------------------------

TThumbMemoryCache::TThumbMemoryCache() : FKeys(RingSize), FBitmaps(RingSize) {}
TThumbMemoryCache::~TThumbMemoryCache() = default;

// A count of 0 disables every operation. Only slots below the count are searched, so entries above
// a lowered count remain but are never found. Example: count 10 at position 7, lowered to 5,
// writes next at slot 0.
void TThumbMemoryCache::SetMaxCount(Integer Value) {
    FMaxCount = std::clamp<Integer>(Value, 0, RingSize);
    if (FPosition >= FMaxCount) FPosition = 0;
}

Integer TThumbMemoryCache::Find(const std::string& FullName) const {
    // Cleared slots hold an empty key, and an empty name is rejected here, so a cleared slot never
    // matches.
    if (FMaxCount == 0 || FullName.empty()) return -1;
    for (Integer i = 0; i < FMaxCount; ++i)
        if (FKeys[size_t(i)] == FullName) return i;
    return -1;
}

TBitmap* TThumbMemoryCache::Peek(Integer Slot) const {
    if (FMaxCount == 0 || Slot < 0 || Slot >= FMaxCount || FKeys[size_t(Slot)].empty()) return nullptr;
    // The cache keeps ownership; the pointer stays valid only until that slot is overwritten,
    // removed or cleared.
    return FBitmaps[size_t(Slot)].get();
}

bool TThumbMemoryCache::Get(TBitmap* Bitmap, Integer Slot) const {
    TBitmap* kept = Peek(Slot);
    if (!kept) return false;
    try {
        Bitmap->Assign(kept);
        return true;
    } catch (...) {
        return false;
    }
}

// A name already present is left as it is, not refreshed. The slot at FPosition holds the oldest
// entry and its bitmap is dropped. Example: count 3, puts A, B, C fill slots 0 to 2, the position
// wraps to 0, and D replaces A.
void TThumbMemoryCache::Put(std::unique_ptr<TBitmap> Graphic, const std::string& FullName) {
    if (FMaxCount == 0 || !Graphic || FullName.empty() || Find(FullName) >= 0) return;
    const size_t slot = size_t(FPosition);
    FKeys[slot] = FullName;
    FBitmaps[slot] = std::move(Graphic);
    if (++FPosition >= FMaxCount) FPosition = 0;
}

void TThumbMemoryCache::Add(TBitmap* Graphic, const std::string& FullName) {
    if (FMaxCount == 0 || FullName.empty() || Find(FullName) >= 0) return;
    auto copy = std::make_unique<TBitmap>();
    try {
        copy->Assign(Graphic);
    } catch (...) {
        // A failed copy empties the slot Put would have filled next, without advancing the
        // position.
        FKeys[size_t(FPosition)].clear();
        FBitmaps[size_t(FPosition)].reset();
        return;
    }
    Put(std::move(copy), FullName);
}

void TThumbMemoryCache::Remove(const std::string& FullName) {
    const Integer slot = Find(FullName);
    if (slot < 0) return;
    // The slot stays empty until the ring position comes round to it again.
    FKeys[size_t(slot)].clear();
    FBitmaps[size_t(slot)].reset();
}

void TThumbMemoryCache::Clear() {
    // Clears all RingSize slots, including those above the current count.
    for (auto& key : FKeys) key.clear();
    for (auto& bitmap : FBitmaps) bitmap.reset();
    FPosition = 0;
}

// ---- thumbnail files ---------------------------------------------------------------------------

std::string TThumbDiskNaming::FileFor(const std::string& FullName, TDateTime Date) const {
    // With NoExtension the type is still told apart by the last letter: "e" for JPEG, "b" for
    // bitmap.
    const char* suffix = JPEG ? (NoExtension ? "e" : ".jpg") : (NoExtension ? "b" : ".bmp");
    // The date is part of the key, so a changed source maps to a new file name and its old
    // thumbnail matches no entry. Clear sweeps such files by the "~x" prefix.
    return Folder + "~x" + IntToStr(SizeDifference) + MakeCacheKey(FullName, Date) + suffix;
}

TDateTime ThumbSourceDate(const std::string& FullName) {
    TDateTime date = 0;
    // A source that cannot be dated, for example one that is gone, gets date 0.
    if (!FileAge(FullName, date)) return 0;
    return date;
}

bool WriteThumbnailFile(TImgFunctions* Img, TBitmap* Bitmap, const std::string& FileName, bool AsJPEG, Integer Quality,
                        bool Flush) {
    try {
        // The whole image is encoded in memory first, so the file is replaced only once encoding
        // has succeeded.
        TMemoryStream content;
        if (AsJPEG) {
            TImagoIO* io = Img->GetIO();
            TIOAttachment attached(io, Bitmap);
            // The quality is set on the I/O component's shared parameters and is still set after
            // this call.
            io->GetParams()->JPEGQuality = Quality;
            io->SaveToStreamJPEG(&content);
            // An aborted encode writes nothing.
            if (io->GetAborting()) return false;
        } else {
            Bitmap->SaveToStream(&content);
        }
        const auto* data = static_cast<const char*>(content.GetMemory());
        const size_t size = size_t(content.GetSize());
        // Flush chooses between the flushed atomic write and the cache-file variant.
        return Flush ? WriteFileAtomically(FileName, std::string_view(data, size))
                     : WriteCacheFileAtomically(FileName, std::string_view(data, size));
    } catch (...) {
        return false;
    }
}

bool ReadThumbnailFile(TImgFunctions* Img, TBitmap* Bitmap, const std::string& FileName) {
    try {
        // The decoder is chosen from the file's first two bytes rather than its extension, since
        // cache names may have none.
        if (!IsRegularFile(FileName)) return false;
        char magic[2] = {};
        {
            std::ifstream in(FileName, std::ios::binary);
            // Files shorter than two bytes are rejected.
            if (!in.read(magic, 2)) return false;
        }
        if (magic[0] == 'B' && magic[1] == 'M') {
            Bitmap->LoadFromFile(FileName);
            return !Bitmap->GetEmpty();
        }
        TImagoIO* io = Img->GetIO();
        TIOAttachment attached(io, Bitmap);
        // Scale 1 decodes at full size.
        io->GetParams()->JPEGScale = 1;
        io->LoadFromFileJPEG(FileName);
        return !io->GetAborting() && !Bitmap->GetEmpty();
    } catch (...) {
        return false;
    }
}

// ---- disk cache --------------------------------------------------------------------------------

namespace {

// The names of an index being loaded: each line is added to Index unless it is empty or already
// there. The table keeps a byte of each name's hash beside its position in Index, in an array
// of their own, so that a repeat is looked for in a few bytes without touching the names.
class TIndexNames {
public:
    // Room for Lines names with a third of the table free.
    TIndexNames(std::vector<std::string>& Index, size_t Lines) : FIndex(Index) {
        // Example: 1000 lines give 1500 slots. Every table has at least 64.
        Grow(std::max<size_t>(64, Lines * 3 / 2));
    }

    // Adds a few lines at a time: their slots are asked for before the first is looked at, so
    // that a long index does not wait for each slot in turn.
    void Add(std::string_view* Lines, size_t Count) {
        // Count must not exceed Batch.
        uint64_t hashes[Batch];
        for (size_t i = 0; i < Count; ++i) {
            std::string_view& line = Lines[i];
            // Stripping CR lets an index with CRLF line ends match names written with LF. This
            // changes the caller's view.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            hashes[i] = std::hash<std::string_view>{}(line);
            __builtin_prefetch(&FTags[Home(hashes[i])]);
        }
        for (size_t i = 0; i < Count; ++i)
            if (!Lines[i].empty()) Add(Lines[i], hashes[i]);
    }

    static constexpr size_t Batch = 32;

private:
    // The hash's upper half places the name, its low seven bits mark its slot (0 marks a free one).
    size_t Home(uint64_t Hash) const { return size_t(((Hash >> 32) * FTags.size()) >> 32); }
    // The high bit is always set, so a used slot's tag is never 0.
    static uint8_t Tag(uint64_t Hash) { return uint8_t(Hash & 0x7f) | 0x80; }
    // Linear probing wraps from the last slot to the first.
    size_t Next(size_t At) const { return At + 1 == FTags.size() ? 0 : At + 1; }

    void Add(std::string_view Line, uint64_t Hash) {
        const uint8_t tag = Tag(Hash);
        size_t at = Home(Hash);
        for (; FTags[at] != 0; at = Next(at))
            if (FTags[at] == tag && FIndex[FPositions[at]] == Line) return;
        // Keeps the table at most two-thirds full. Example: with 96 slots and 64 names, a 65th
        // gives 195 > 192, so the table grows to 192. The slot is looked up again because Home
        // depends on the size.
        if (3 * (FIndex.size() + 1) > 2 * FTags.size()) {
            Grow(2 * FTags.size());
            at = Home(Hash);
            while (FTags[at] != 0) at = Next(at);
        }
        FIndex.emplace_back(Line);
        FTags[at] = tag;
        FPositions[at] = uint32_t(FIndex.size() - 1);
    }

    // Every name is placed again because positions depend on the table size. No repeat check is
    // needed since FIndex already holds each name once.
    void Grow(size_t Size) {
        FTags.assign(Size, 0);
        FPositions.assign(Size, 0);
        for (uint32_t i = 0; i < FIndex.size(); ++i) {
            const uint64_t hash = std::hash<std::string_view>{}(FIndex[i]);
            size_t at = Home(hash);
            while (FTags[at] != 0) at = Next(at);
            FTags[at] = Tag(hash);
            FPositions[at] = i;
        }
    }

    std::vector<std::string>& FIndex;
    std::vector<uint8_t> FTags;
    std::vector<uint32_t> FPositions;
};

}  // namespace

void TThumbDiskCache::SetDirectory(const std::string& Value) {
    // An empty value turns the disk cache off and forgets its index.
    if (Value.empty()) {
        FFolder.clear();
        FIndex.clear();
        return;
    }
    if (!DirectoryExists(Value)) throw Exception("Directory does no exist!");
    const std::string folder = IncludeTrailingPathDelimiter(Value);
    // Comparison is made after the trailing delimiter is added, so "dir" and "dir/" do not reload.
    if (folder == FFolder) return;
    FFolder = folder;
    FAdditions = 0;
    LoadIndex();
}

Integer TThumbDiskCache::Find(const std::string& FullName) const {
    if (!Enabled()) return -1;
    // A position is a rank from oldest (0) to newest, and it shifts whenever Touch, Stored or
    // DeleteEntry changes the list.
    auto it = std::find(FIndex.begin(), FIndex.end(), FullName);
    return it == FIndex.end() ? -1 : Integer(it - FIndex.begin());
}

std::string TThumbDiskCache::FileAt(Integer Position) const {
    if (Position < 0 || Position >= Integer(FIndex.size())) return {};
    const std::string& name = FIndex[size_t(Position)];
    // The current source date is used, so a changed source yields a file that does not exist and
    // Load fails instead of showing a stale image.
    return Naming().FileFor(name, ThumbSourceDate(name));
}

void TThumbDiskCache::Touch(Integer Position) {
    if (Position < 0 || Position >= Integer(FIndex.size())) return;
    std::string name = std::move(FIndex[size_t(Position)]);
    // Later entries move down by one, so any position held by the caller is stale after this.
    FIndex.erase(FIndex.begin() + Position);
    FIndex.push_back(std::move(name));
}

bool TThumbDiskCache::Load(TImgFunctions* Img, TBitmap* Bitmap, Integer Position) {
    if (!Enabled() || Position < 0 || Position >= Integer(FIndex.size())) return false;
    // A failed read leaves the entry where it is.
    if (!ReadThumbnailFile(Img, Bitmap, FileAt(Position))) return false;
    Touch(Position);
    return true;
}

void TThumbDiskCache::Store(TImgFunctions* Img, TBitmap* Graphic, const std::string& FullName) {
    if (!Enabled() || FReadOnly || HasLineBreak(FullName)) return;
    // The name is recorded only after the file was written.
    if (WriteThumbnailFile(Img, Graphic, Naming().FileFor(FullName, ThumbSourceDate(FullName)), FJPEG, 90))
        Stored(FullName);
}

void TThumbDiskCache::Stored(const std::string& FullName) {
    if (!Enabled() || FReadOnly || FullName.empty() || HasLineBreak(FullName)) return;
    // Erasing first keeps each name once and moves a stored name to the newest end.
    std::erase(FIndex, FullName);
    FIndex.push_back(FullName);
    // At most one entry is evicted per call, and it is always the oldest. Example: limit 100 with
    // 100 names; a new name makes 101, and position 0 is deleted.
    if (FMaxCount != NoLimit && Integer(FIndex.size()) > FMaxCount) DeleteEntry(0);
    if (++FAdditions >= SaveEvery) SaveIndex();
}

void TThumbDiskCache::DeleteEntry(Integer Position) {
    if (FReadOnly || Position < 0 || Position >= Integer(FIndex.size())) return;
    // Only the file for the source's current date is deleted.
    DeleteFile(FileAt(Position));
    FIndex.erase(FIndex.begin() + Position);
}

void TThumbDiskCache::Clear() {
    if (FReadOnly) return;
    // Deleting from the end keeps the positions not yet visited valid while entries are erased.
    for (Integer i = Integer(FIndex.size()) - 1; i >= 0; --i) DeleteEntry(i);
    FIndex.clear();
    if (!FFolder.empty()) {
        // Files of sources changed or gone since they were cached are in no entry.
        std::error_code ec;
        // An error ends the listing without throwing.
        for (const auto& entry : std::filesystem::directory_iterator(FFolder, ec)) {
            const std::string name = entry.path().filename().string();
            // rfind with position 0 tests for the "~x" prefix that FileFor gives every cache file.
            if (name.rfind("~x", 0) == 0 && entry.is_regular_file(ec)) DeleteFile(entry.path().string());
        }
    }
    SaveIndex();
}

void TThumbDiskCache::SaveIndex() {
    // The counter restarts even when nothing is written.
    FAdditions = 0;
    if (FFolder.empty() || FReadOnly) return;
    const std::string file = FFolder + IndexName;
    if (FIndex.empty()) {
        // An empty cache leaves no index file behind.
        if (FileExists(file)) DeleteFile(file);
        return;
    }
    std::string text;
    for (const std::string& name : FIndex) text += name + "\n";
    // A cache file: replaced whole, but not flushed to the disk on the user-interface thread.
    WriteCacheFileAtomically(file, text);
}

bool TThumbDiskCache::LoadIndex() {
    const std::string file = FFolder + IndexName;
    FIndex.clear();
    // A read-only index makes the whole cache read-only. A missing index means an empty, writable
    // cache.
    FReadOnly = !FFolder.empty() && FileExists(file) && FileIsReadOnly(file);
    if (FFolder.empty() || !FileExists(file)) return true;
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // A failed open or read returns false with an empty index.
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        close(fd);
        return false;
    }
    // The index passes through a small buffer read again and again, so that a long index costs
    // no more per line than a short one. A name listed twice keeps its first line, found through
    // a table that grows with the index; the size guesses a name of some forty characters.
    const size_t guess = size_t(std::max<off_t>(st.st_size, 0)) / 40 + 1;
    FIndex.reserve(guess);
    TIndexNames names(FIndex, guess);
    std::string buffer(64 * 1024, '\0');
    std::string carry;
    std::string_view lines[TIndexNames::Batch];
    size_t count = 0;
    bool ok = true;
    for (;;) {
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        // A read interrupted by a signal is retried.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        std::string_view chunk(buffer.data(), size_t(got));
        // Each pass takes one complete line. Whatever follows the last '\n' stays in chunk for
        // carry.
        for (size_t end; (end = chunk.find('\n')) != std::string_view::npos; chunk.remove_prefix(end + 1)) {
            if (carry.empty()) {
                lines[count++] = chunk.substr(0, end);
                if (count == TIndexNames::Batch) {
                    names.Add(lines, count);
                    count = 0;
                }
            } else {
                // The first line ends the one the piece before began.
                carry.append(chunk.substr(0, end));
                std::string_view line(carry);
                names.Add(&line, 1);
                carry.clear();
            }
        }
        // The views point into the buffer, which the next read overwrites.
        names.Add(lines, count);
        count = 0;
        // A line longer than the buffer goes on collecting over several reads.
        carry.append(chunk);
    }
    close(fd);
    if (!ok) {
        // A read that fails partway leaves no partial index.
        FIndex.clear();
        return false;
    }
    std::string_view last(carry);
    // This adds a last line with no trailing newline. An empty carry is skipped by Add.
    names.Add(&last, 1);
    return true;
}

// ---- permanent thumbnails ----------------------------------------------------------------------

void TPermanentThumbs::SetDirectory(const std::string& Value) {
    const std::string folder = Value.empty() ? std::string() : IncludeTrailingPathDelimiter(Value);
    if (folder == FFolder) return;
    FFolder = folder;
    // Without the info file FileFor finds nothing, even if thumbnails are there.
    FPresent = !FFolder.empty() && FileExists(FFolder + InfoName);
}

std::string TPermanentThumbs::NameFor(const std::string& FullName, bool WithFolder) const {
    // Date 0 makes the name independent of the source's date. Without the folder the result is a
    // bare file name, as MoveFolder compares against a listing.
    return (WithFolder ? FFolder : std::string()) + "x" + MakeCacheKey(FullName, 0) + ".jpg";
}

std::string TPermanentThumbs::FileFor(const std::string& FullName) const {
    if (!FPresent) return {};
    std::string file = NameFor(FullName, true);
    // Empty when no thumbnail exists for the name.
    return FileExists(file) ? file : std::string();
}

bool TPermanentThumbs::Load(TImgFunctions* Img, TBitmap* Graphic, const std::string& FullName) const {
    const std::string file = FileFor(FullName);
    return !file.empty() && Img->LoadGraphic(Graphic, file, false);
}

bool TPermanentThumbs::Store(TImgFunctions* Img, TBitmap* Bitmap, const std::string& FullName) {
    if (FFolder.empty()) return false;
    // The info file is written before the first thumbnail. If it cannot be written, nothing is
    // stored.
    if (!FPresent) {
        const std::string info =
            "This directory stores your permanent thumbnail, such as for video files and other formats that cannot "
            "be created automatically.  If you delete these files then only default thumbnails will show for these "
            "files.\nNOTE: If you delete all of these files then you SHOULD ALSO DELETE THIS FILE!\n";
        if (!WriteFileAtomically(FFolder + InfoName, info)) return false;
        FPresent = true;
    }
    // Permanent thumbnails are always JPEG at quality 80, written with Flush set.
    return WriteThumbnailFile(Img, Bitmap, NameFor(FullName, true), true, 80, true);
}

void TPermanentThumbs::Delete(const std::string& FullName) {
    const std::string file = FileFor(FullName);
    if (!file.empty()) DeleteFile(file);
}

void TPermanentThumbs::Move(const std::string& OldName, const std::string& NewName) {
    const std::string file = FileFor(OldName);
    if (file.empty()) return;
    // The file now under NewName is this one: a thumbnail of a file it replaced goes.
    try {
        // A failed move is ignored, and the thumbnail stays under the old name.
        MoveFileReplacing(file, NameFor(NewName, true));
    } catch (...) {}
}

void TPermanentThumbs::MoveFolder(const std::string& OldFolder, const std::string& NewFolder) {
    // Renames the thumbnails of every file under a folder moved from OldFolder to NewFolder.
    if (!FPresent || OldFolder.empty() || NewFolder.empty()) return;
    std::set<std::string> kept;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(FFolder, ec))
        if (const std::string name = entry.path().filename().string(); name != InfoName) kept.insert(name);
    // With no thumbnails there is nothing to match, so the new folder is not walked.
    if (kept.empty()) return;
    const std::string from = IncludeTrailingPathDelimiter(OldFolder), to = IncludeTrailingPathDelimiter(NewFolder);
    // Links to folders are not followed: what they hold is not in the folder that moved.
    for (auto it = std::filesystem::recursive_directory_iterator(
             to, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Only files can have thumbnails, so directories are skipped.
        if (it->is_directory(ec)) continue;
        const std::string now = it->path().string();
        // The old path is the file's path relative to the new folder, placed under the old one.
        // Example: from "/a/", to "/b/", and "/b/x/y.jpg" gives "/a/x/y.jpg".
        const std::string before = from + now.substr(to.size());
        if (kept.count(NameFor(before, false))) Move(before, now);
    }
}
