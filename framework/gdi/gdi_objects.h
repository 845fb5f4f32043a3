#pragma once
// The drawing objects behind the handles of windows_gdi.h that code outside the Qt backend may
// look into (bitmaps for TBitmap), with no Qt types. The rest lives in gdi_backend.h.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "framework/gdi/raster.h"
#include "framework/large_blocks.h"
#include "framework/windows_gdi.h"

namespace lumora_gdi {

enum class ObjKind : uint8_t { Pen = 1, Brush = 2, Palette = 5, Font = 6, Bitmap = 7, Region = 8, Icon = 20 };

struct GdiObject {
    static constexpr uint32_t Magic = 0x4C47444Fu;
    explicit GdiObject(ObjKind k) : kind(k) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    uint32_t magic = Magic;
    ObjKind kind;
    bool stock = false;
    std::atomic<bool> deleted{false};
    std::atomic<int> refs{1};  // the creator's reference, dropped by DeleteObject
};

void AddRef(GdiObject* o);
void Release(GdiObject* o);
// The object behind a handle, or null when the handle is not a drawing object.
GdiObject* FromHandle(const void* h);
// The object behind a handle as its type, or null when the handle is not an object of kind k.
template <class T>
T* ObjectAs(const void* h, ObjKind k) {
    GdiObject* o = FromHandle(h);
    return o && o->kind == k ? static_cast<T*>(o) : nullptr;
}

// Keeps an object alive while a device context has it selected or saved.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* p) : p_(p) { if (p_) AddRef(p_); }  // NOLINT: implicit on purpose
    Ref(const Ref& o) : p_(o.p_) { if (p_) AddRef(p_); }
    Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    ~Ref() { if (p_) Release(p_); }
    Ref& operator=(Ref o) noexcept { std::swap(p_, o.p_); return *this; }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

}  // namespace lumora_gdi

struct HPEN__ : lumora_gdi::GdiObject {
    HPEN__() : GdiObject(lumora_gdi::ObjKind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
    // Wide pens: the end cap and join (PS_ENDCAP_*, PS_JOIN_*) and the dashes of a user style.
    DWORD endCap = PS_ENDCAP_ROUND;
    DWORD join = PS_JOIN_ROUND;
    std::vector<DWORD> userDashes;
};

// The pixel block of a bitmap. Bitmaps may share one (TBitmap::SharePixels) until one of them
// writes: whatever takes a writable pointer (data, operator[]) gets a block of its own first, a
// copy while another bitmap still holds it. ReadOnly never copies. Copying a TPixelBlock copies
// the pixels.
class TPixelBlock {
public:
    // The bytes of a block, from the large blocks when it is large (which come with large pages:
    // a fresh 12-megapixel picture costs a few page faults), else from the heap. Unlike a vector,
    // which sets up a buffer of its own allocator byte by byte, it is made, filled and copied in
    // bulk: a new one holds whatever the memory held.
    class TStore {
    public:
        explicit TStore(size_t Bytes) : FSize(Bytes) {
            if (Bytes) FData = TLargeBlockAllocator<uint8_t>().allocate(Bytes);
        }
        TStore(const TStore& Other) : TStore(Other.FSize) {
            if (FSize) std::memcpy(FData, Other.FData, FSize);
        }
        TStore(TStore&& Other) noexcept
            : FData(std::exchange(Other.FData, nullptr)), FSize(std::exchange(Other.FSize, 0)) {}
        TStore& operator=(const TStore&) = delete;
        TStore& operator=(TStore&&) = delete;
        ~TStore() {
            if (FData) TLargeBlockAllocator<uint8_t>().deallocate(FData, FSize);
        }
        uint8_t* data() { return FData; }
        size_t size() const { return FSize; }
        bool empty() const { return FSize == 0; }

    private:
        uint8_t* FData = nullptr;
        size_t FSize = 0;
    };

    TPixelBlock() = default;
    explicit TPixelBlock(TStore&& Store) : FStore(std::make_shared<TStore>(std::move(Store))) {}
    TPixelBlock(const TPixelBlock& Other) : FStore(Other.FStore ? std::make_shared<TStore>(*Other.FStore) : nullptr) {}
    TPixelBlock& operator=(const TPixelBlock& Other) {
        if (this != &Other) TPixelBlock(Other).swap(*this);
        return *this;
    }
    TPixelBlock(TPixelBlock&&) noexcept = default;
    TPixelBlock& operator=(TPixelBlock&&) noexcept = default;

    bool empty() const { return !FStore || FStore->empty(); }
    size_t size() const { return FStore ? FStore->size() : 0; }
    uint8_t* data() {
        if (FStore && FStore.use_count() > 1) FStore = std::make_shared<TStore>(*FStore);
        return FStore ? FStore->data() : nullptr;
    }
    uint8_t& operator[](size_t I) { return data()[I]; }
    const uint8_t* ReadOnly() const { return FStore ? FStore->data() : nullptr; }
    void swap(TPixelBlock& Other) noexcept { FStore.swap(Other.FStore); }
    // Holds Other's block from now on, without copying it.
    void Share(const TPixelBlock& Other) { FStore = Other.FStore; }
    bool SharedWith(const TPixelBlock& Other) const { return FStore && FStore == Other.FStore; }

private:
    std::shared_ptr<TStore> FStore;
};

// Pixels of a bitmap: one block, top row first, rows padded to 4 bytes; 1 or 24 bits per pixel.
struct HBITMAP__ : lumora_gdi::GdiObject {
    HBITMAP__() : GdiObject(lumora_gdi::ObjKind::Bitmap) {}
    int width = 0;
    int height = 0;
    int bpp = 24;
    int stride = 0;
    TPixelBlock bits;
    // A device-independent bitmap: a monochrome one keeps its palette (black, white) when it
    // meets colour; a device-dependent one (the default) takes the text and background colours.
    bool dib = false;

    // Reallocates to w x h at bpp, filled with fill (0x00RRGGBB; nearest for 1 bit).
    void Allocate(int w, int h, int newBpp, uint32_t fill);
    // Exchanges the pixel blocks (and their sizes) of two bitmaps; handles stay where they are.
    void SwapPixels(HBITMAP__& other) {
        std::swap(width, other.width);
        std::swap(height, other.height);
        std::swap(bpp, other.bpp);
        std::swap(stride, other.stride);
        std::swap(bits, other.bits);
        std::swap(dib, other.dib);
    }
    // Takes a copy of another bitmap's pixel block (and its size), or shares it (Share);
    // handles stay where they are.
    void CopyPixels(const HBITMAP__& other, bool Share = false) {
        width = other.width;
        height = other.height;
        bpp = other.bpp;
        stride = other.stride;
        if (Share)
            bits.Share(other.bits);
        else
            bits = other.bits;
        dib = other.dib;
    }
    lumora_gdi::Surface surface();
};

struct HBRUSH__ : lumora_gdi::GdiObject {
    HBRUSH__() : GdiObject(lumora_gdi::ObjKind::Brush) {}
    int style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    // A copy of the pattern bitmap for BS_PATTERN.
    int patW = 0, patH = 0, patBpp = 24;
    std::vector<uint32_t> pattern;  // 0x00RRGGBB, or 0 / 1 for a monochrome pattern
};

namespace lumora_gdi {

// The bitmap behind a handle, or null.
HBITMAP__* BitmapOf(HBITMAP h);

}  // namespace lumora_gdi
