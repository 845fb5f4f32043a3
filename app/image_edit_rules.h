#pragma once
// The image commands' rules, apart from any window: the save dialog's filter and the entry a
// default name selects, the colour-depth entry of a bit depth, and the per-channel levels
// stretch of "Auto Colour Enhance".

#include <array>
#include <string>

#include "framework/types.h"

class TBitmap;
class TRGBHistograms;

// The image save dialog's filter: description "|" mask pairs joined by "|", in the menu's order.
std::string ImageSaveFilter();
// The 1-based entry whose mask is "*" + DefaultName's lower-case extension; 0 when none is.
Integer ImageSaveFilterIndex(const std::string& DefaultName);

// The I/O parameters' JPEG quality until someone sets it.
inline constexpr Integer kLibraryJPEGQuality = 50;
// The JPEG quality "Save" writes with. A JPEG saved over the file it was read from (Resaving)
// keeps the I/O's quality: the file's own, as reading it estimated from its tables, unless the
// user chose another in a save dialog since. Any other JPEG takes DefaultJPEGQuality, which every
// quality question and the options set, unless the save dialog's advanced options are on
// (AdvancedSave), where the I/O's own quality holds once it was set. An unusable default (0)
// leaves the I/O's.
Integer QualityForSave(Integer IOQuality, Integer DefaultQuality, bool AdvancedSave, bool Resaving);

// The attributes dialog's depth entry of a depth in bits per pixel (1, 4, 8, 16, 24 give 0 to
// 4), -1 for any other.
Integer DepthEntryOfBits(Integer BitsPerPixel);

// The levels stretch: for each channel (red, green, blue) the low and high cut-off levels.
struct TLevelStretch {
    std::array<Integer, 3> Low{};
    std::array<Integer, 3> High{};
};
// The cut-offs of the histograms: low at the fraction 0.002, high at 0.004.
TLevelStretch LevelStretchOf(const TRGBHistograms& Histograms);
// Whether every channel can be stretched (its high cut-off above its low one).
bool CanStretchLevels(const TLevelStretch& Levels);
// The new level of V in channel C: (V - low) * 255 / (high - low), rounded (halves to even) and
// clamped to 0..255. Only for a stretch CanStretchLevels allows.
Byte StretchedLevel(const TLevelStretch& Levels, int C, Integer V);
// Every pixel of a 24-bit bitmap through StretchedLevel.
void StretchLevels(TBitmap* Bitmap, const TLevelStretch& Levels);
