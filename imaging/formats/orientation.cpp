#include "imaging/formats/orientation.h"

#include <cstring>
#include <utility>

#include "imaging/img_geometry.h"

namespace {

constexpr Word kOrientationTag = 0x0112;
constexpr Word kShort = 3;
constexpr Byte kExifSignature[6] = {'E', 'x', 'i', 'f', 0, 0};

// The numbers of a TIFF header inside a block, in the header's byte order.
class TExifBlock {
public:
    TExifBlock(const Byte* Data, size_t Size) : FData(Data), FSize(Size) {}

    bool Has(size_t At, size_t Count) const { return At <= FSize && Count <= FSize - At; }
    Word U16(size_t At) const {
        const Byte* p = FData + At;
        return FBigEndian ? Word((p[0] << 8) | p[1]) : Word(p[0] | (p[1] << 8));
    }
    Cardinal U32(size_t At) const {
        const Byte* p = FData + At;
        return FBigEndian ? (Cardinal(p[0]) << 24) | (Cardinal(p[1]) << 16) | (Cardinal(p[2]) << 8) | p[3]
                          : Cardinal(p[0]) | (Cardinal(p[1]) << 8) | (Cardinal(p[2]) << 16) | (Cardinal(p[3]) << 24);
    }
    // Reads the byte order and the version of the header at the block's start.
    bool OpenHeader() {
        if (!Has(0, 8)) return false;
        if (FData[0] == 'I' && FData[1] == 'I')
            FBigEndian = false;
        else if (FData[0] == 'M' && FData[1] == 'M')
            FBigEndian = true;
        else
            return false;
        return U16(2) == 42;
    }
    bool BigEndian() const { return FBigEndian; }

private:
    const Byte* FData;
    size_t FSize;
    bool FBigEndian = false;
};

}  // namespace

bool IsExifBlock(const Byte* Data, size_t Size) {
    return Data && Size >= sizeof kExifSignature && std::memcmp(Data, kExifSignature, sizeof kExifSignature) == 0;
}

namespace {

// Where the value of the orientation entry of an Exif block's first directory stands, counted from
// the block's start; 0 when the block is no Exif or records no orientation of the type Short.
size_t OrientationValueAt(const Byte* Data, size_t Size, bool& BigEndian) {
    if (!IsExifBlock(Data, Size)) return 0;
    TExifBlock tiff(Data + sizeof kExifSignature, Size - sizeof kExifSignature);
    if (!tiff.OpenHeader()) return 0;
    BigEndian = tiff.BigEndian();
    const size_t directory = tiff.U32(4);
    if (!tiff.Has(directory, 2)) return 0;
    const size_t entries = tiff.U16(directory);
    // Only the entries the block holds are looked at.
    for (size_t i = 0; i < entries && tiff.Has(directory + 2 + i * 12, 12); ++i) {
        const size_t at = directory + 2 + i * 12;
        if (tiff.U16(at) != kOrientationTag) continue;
        if (tiff.U16(at + 2) != kShort || tiff.U32(at + 4) < 1) return 0;
        return sizeof kExifSignature + at + 8;
    }
    return 0;
}

}  // namespace

Integer ExifOrientation(const Byte* Data, size_t Size) {
    bool big = false;
    const size_t at = OrientationValueAt(Data, Size, big);
    if (at == 0) return 1;
    const Word value = big ? Word((Data[at] << 8) | Data[at + 1]) : Word(Data[at] | (Data[at + 1] << 8));
    return value >= 1 && value <= 8 ? Integer(value) : 1;
}

void ExifMarkUpright(Byte* Data, size_t Size) {
    bool big = false;
    const size_t at = OrientationValueAt(Data, Size, big);
    if (at == 0) return;
    Data[at] = big ? 0 : 1;
    Data[at + 1] = big ? 1 : 0;
}

void ImgOrientUpright(TBitmap* Bitmap, Integer Orientation) {
    if (!Bitmap || Orientation < 2 || Orientation > 8) return;
    const TPixelFormat f = Bitmap->GetPixelFormat();
    if ((f != pf24bit && f != pf1bit) || Bitmap->GetWidth() < 1 || Bitmap->GetHeight() < 1) return;
    // Turns that end in a mirror write it back into the bitmap; the others exchange pixels with it.
    TBitmap turned;
    switch (Orientation) {
        case 2: FlipBitmap(Bitmap, &turned, 0); break;
        case 3:
            FlipBitmap(Bitmap, &turned, 0);
            FlipBitmap(&turned, Bitmap, 1);
            return;
        case 4: FlipBitmap(Bitmap, &turned, 1); break;
        case 5:
            Rotate90CW(Bitmap, &turned);
            FlipBitmap(&turned, Bitmap, 0);
            return;
        case 6: Rotate90CW(Bitmap, &turned); break;
        case 7:
            Rotate90CCW(Bitmap, &turned);
            FlipBitmap(&turned, Bitmap, 0);
            return;
        default: Rotate90CCW(Bitmap, &turned); break;
    }
    Bitmap->ExchangePixels(&turned);
}

void ImgOrientSize(TIOParamsVals& Params, Integer Orientation) {
    Params.Orientation = Orientation >= 1 && Orientation <= 8 ? Orientation : 1;
    if (ImgOrientationTurns(Orientation)) std::swap(Params.Width, Params.Height);
}
