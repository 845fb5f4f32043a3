/*
 * Pure rules behind the image commands: the save dialog's filter and the entry a file name picks,
 * the JPEG quality a save uses, the depth entry of a bit depth, and the levels stretch. The
 * stretch runs in order: LevelStretchOf reads cut-offs from the histograms, CanStretchLevels
 * checks them, and StretchLevels rewrites the bitmap through StretchedLevel.
 */
#include "app/image_edit_rules.h"

#include <algorithm>

#include "framework/file_utils.h"
#include "framework/graphics.h"
#include "framework/math_utils.h"
#include "framework/sysutils.h"
#include "imaging/histogram.h"

namespace {

struct TSaveFilterEntry {
    const char* Description;
    const char* Mask;
};

// The order here is the filter's order, so an entry's 1-based position is the index
// ImageSaveFilterIndex returns.
constexpr TSaveFilterEntry kSaveFilter[] = {
    {"Compuserve GIF (*.GIF)", "*.gif"},
    {"JPEG Image (*.JPG)", "*.jpg"},
    {"JPEG Image (*.JPEG)", "*.jpeg"},
    {"Paintbrush (*.PCX)", "*.pcx"},
    {"Portable Network Graphics (*.PNG)", "*.png"},
    {"Targa Image (*.TGA)", "*.tga"},
    {"Targa Image (*.TARGA)", "*.targa"},
    {"TIFF Image (*.TIF)", "*.tif"},
    {"TIFF Image (*.TIFF)", "*.tiff"},
    {"Windows Bitmap (*.BMP)", "*.bmp"},
    {"Windows RLE Bitmap (*.RLE)", "*.rle"},
};

constexpr double kLowFraction = 0.002;
constexpr double kHighFraction = 0.004;

}  // namespace

std::string ImageSaveFilter() {
    std::string filter;
    for (const TSaveFilterEntry& e : kSaveFilter) {
        if (!filter.empty()) filter += "|";
        filter += std::string(e.Description) + "|" + e.Mask;
    }
    return filter;
}

Integer ImageSaveFilterIndex(const std::string& DefaultName) {
    // Only the extension's case is folded: "Photo.JPEG" gives "*.jpeg", which matches the third
    // entry, so the result is 3.
    const std::string mask = "*" + LowerCase(ExtractFileExt(DefaultName));
    for (size_t i = 0; i < std::size(kSaveFilter); ++i)
        if (mask == kSaveFilter[i].Mask) return Integer(i) + 1;
    return 0;
}

Integer QualityForSave(Integer IOQuality, Integer DefaultQuality, bool AdvancedSave, bool Resaving) {
    if (Resaving || DefaultQuality < 1) return IOQuality;
    // An I/O quality equal to the library default counts as never set: with AdvancedSave, I/O 70
    // and default 85 give 70, while I/O 50 gives 85.
    return AdvancedSave && IOQuality != kLibraryJPEGQuality ? IOQuality : DefaultQuality;
}

Integer DepthEntryOfBits(Integer BitsPerPixel) {
    switch (BitsPerPixel) {
    case 1: return 0;
    case 4: return 1;
    case 8: return 2;
    case 16: return 3;
    case 24: return 4;
    default: return -1;
    }
}

TLevelStretch LevelStretchOf(const TRGBHistograms& Histograms) {
    TLevelStretch levels;
    const TCutoffHistogram* channels[3] = {Histograms.Red(), Histograms.Green(), Histograms.Blue()};
    for (int c = 0; c < 3; ++c) {
        levels.Low[c] = channels[c]->LowCutoff(kLowFraction);
        levels.High[c] = channels[c]->HighCutoff(kHighFraction);
    }
    return levels;
}

// Equal cut-offs would divide by zero in StretchedLevel, and a high one below the low one would
// invert the channel.
bool CanStretchLevels(const TLevelStretch& Levels) {
    for (int c = 0; c < 3; ++c)
        if (Levels.High[c] <= Levels.Low[c]) return false;
    return true;
}

Byte StretchedLevel(const TLevelStretch& Levels, int C, Integer V) {
    // With low 10 and high 245, V 128 gives 118*255/235 = 128.04, so 128; V 250 gives 260.4,
    // clamped to 255; V 5 goes negative and clamps to 0.
    const double v = double(V - Levels.Low[C]) * 255.0 / double(Levels.High[C] - Levels.Low[C]);
    return Byte(std::clamp<Int64>(Round(v), 0, 255));
}

void StretchLevels(TBitmap* Bitmap, const TLevelStretch& Levels) {
    // One table per channel: every pixel is three look-ups.
    std::array<std::array<Byte, 256>, 3> table{};
    for (int c = 0; c < 3; ++c)
        for (Integer v = 0; v < 256; ++v) table[c][v] = StretchedLevel(Levels, c, v);
    const Integer width = Bitmap->GetWidth();
    for (Integer y = 0, h = Bitmap->GetHeight(); y < h; ++y) {
        // Each pixel takes three bytes, so p steps by 3 per pixel; the walk fits a row only for a
        // 24-bit bitmap.
        Byte* p = static_cast<Byte*>(Bitmap->ScanLine(y));
        // Rows hold blue, green, red.
        for (Integer x = 0; x < width; ++x, p += 3) {
            p[0] = table[2][p[0]];
            p[1] = table[1][p[1]];
            p[2] = table[0][p[2]];
        }
    }
}
