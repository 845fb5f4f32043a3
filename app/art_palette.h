#pragma once
// The colours the program's drawn glyphs share: the toolbar's, the status bar's and the mode
// tabs' art. Mask is the colour that stays transparent.

#include "framework/graphics.h"

namespace art {

constexpr TColor Mask = TColor(0x00FF00FF);
constexpr TColor Ink = TColor(0x00202020);
constexpr TColor Paper = TColor(0x00F0F0F0);
constexpr TColor Blue = TColor(0x00C06000);
constexpr TColor Red = TColor(0x002020C0);

}  // namespace art
