#pragma once
// The layout of a thumbnail sheet: the heading band and the grid of cells inside the page
// margins, each cell's picture rectangle and name strip, the sheet files' names and headings,
// the preview's size, and fitting text into a box. Pure rules, tested by tables.

#include <functional>
#include <string>

#include "framework/types.h"

enum TSheetNamePosition { snTop, snBottom, snNone };

struct TSheetGeometry {
    // The heading band's height (the sheet's height div 14); the band lies directly above Grid.
    Integer HeadingHeight = 0;
    TRect Grid;
};
// A sheet of W x H with margins in percent of the page.
TSheetGeometry SheetGeometry(Integer W, Integer H, Integer MarginXPercent, Integer MarginYPercent);

struct TSheetCell {
    TRect Image;
    // The name's strip above (Top) or below (Bottom) the picture, as wide as it; empty for None.
    TRect Name;
};
// Cell Index of a grid of Across x Down cells: 6 % margins, a name strip of 19 % of the cell.
TSheetCell SheetCell(const TRect& Grid, Integer Index, Integer Across, Integer Down, TSheetNamePosition Position);

// Sheet Sheet (from 1) saved under the stem: the stem itself, then with "_" + Sheet before its
// extension.
std::string SheetFileName(const std::string& Stem, Integer Sheet);
// The heading of sheet Sheet: Heading, with ", Page n" when page numbers are wanted ("Page n"
// alone for an empty heading).
std::string SheetHeading(const std::string& Heading, bool PageNumber, Integer Sheet);
// Whether a stem names a JPEG file (".jpg", ".jpeg", ".jpe").
bool IsJPEGSheetName(const std::string& Stem);
// A sheet of W x H shrunk or stretched, aspect kept, to fit within 0.66 of the screen.
void PreviewSize(Integer W, Integer H, Integer ScreenW, Integer ScreenH, Integer& PW, Integer& PH);

// The largest size from 32 down to 8 at which Fits answers true (8 when none does).
Integer FitFontSize(const std::function<bool(Integer Size)>& Fits);
// Text shortened from its end, with ".." appended, until Width answers at most MaxWidth for it.
std::string ShortenToWidth(const std::string& Text, Integer MaxWidth,
                           const std::function<Integer(const std::string&)>& Width);
