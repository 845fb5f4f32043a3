/*
 * Pure layout arithmetic for thumbnail sheets, with no canvas or form involved. SheetGeometry
 * splits a page into a heading band and a grid, and SheetCell cuts one grid cell into a picture
 * box and a name strip. The other helpers name sheet files, build headings and size the preview.
 * FitFontSize and ShortenToWidth receive text measuring as callbacks, so the caller's canvas
 * decides what fits.
 */
#include "dialogs/thumb_sheet_layout.h"

#include <cmath>

#include "framework/file_utils.h"
#include "framework/sysutils.h"

namespace {

// Rounds to the nearest, halves to even.
Integer RoundEven(double Value) {
    return Integer(std::nearbyint(Value));
}

}  // namespace

TSheetGeometry SheetGeometry(Integer W, Integer H, Integer MarginXPercent, Integer MarginYPercent) {
    TSheetGeometry g;
    // This is integer division: a 768-high sheet gets a 54-pixel band (768 / 14 = 54.9).
    g.HeadingHeight = H / 14;
    // Int64 keeps percent times size from overflowing, and the result truncates. For example, 3%
    // of 1024 is 30 and 3% of 768 is 23, so a 1024 x 768 sheet gets Grid {30, 77, 994, 745}.
    const Integer mx = Integer(Int64(MarginXPercent) * W / 100), my = Integer(Int64(MarginYPercent) * H / 100);
    g.Grid = TRect{mx, g.HeadingHeight + my, W - mx, H - my};
    return g;
}

TSheetCell SheetCell(const TRect& Grid, Integer Index, Integer Across, Integer Down, TSheetNamePosition Position) {
    const Integer column = Index % Across, row = Index / Across;
    // Cell sizes are truncated to whole pixels, so leftover pixels stay unused at the grid's right
    // and bottom. With the grid above and a 6 x 4 layout, w = 964 / 6 = 160 and h = 668 / 4 = 167.
    const Integer w = (Grid.Right - Grid.Left) / Across, h = (Grid.Bottom - Grid.Top) / Down;
    const Integer mx = RoundEven(w * 0.06), my = RoundEven(h * 0.06);
    // Continuing that example: mx = 10, my = 10 and the strip n = round(31.7) = 32. With snNone, n
    // is 0 and the picture keeps that height.
    const Integer n = Position == snNone ? 0 : RoundEven(h * 0.19);
    const Integer x = Grid.Left + column * w, y = Grid.Top + row * h;
    TSheetCell cell;
    if (Position == snTop) {
        // For index 7 (column 1, row 1) with snTop: x = 190 and y = 244, giving Image {200, 286,
        // 340, 401} and Name {200, 254, 340, 286}.
        cell.Image = TRect{x + mx, y + my + n, x + w - mx, y + h - my};
        cell.Name = TRect{cell.Image.Left, cell.Image.Top - n, cell.Image.Right, cell.Image.Top};
    } else {
        cell.Image = TRect{x + mx, y + my, x + w - mx, y + h - my - n};
        if (Position == snBottom)
            cell.Name = TRect{cell.Image.Left, cell.Image.Bottom, cell.Image.Right, cell.Image.Bottom + n};
    }
    return cell;
}

std::string SheetFileName(const std::string& Stem, Integer Sheet) {
    if (Sheet <= 1) return Stem;
    // The extension comes from the name part only, so a dot in a folder name is not taken for one.
    // A stem without an extension gets "_2" at its very end.
    const std::string ext = ExtractFileExt(ExtractFileName(Stem));
    return Stem.substr(0, Stem.size() - ext.size()) + "_" + std::to_string(Sheet) + ext;
}

std::string SheetHeading(const std::string& Heading, bool PageNumber, Integer Sheet) {
    if (!PageNumber) return Heading;
    // Example: "Lumora Thumbnails" on sheet 3 gives "Lumora Thumbnails, Page 3".
    return Heading.empty() ? "Page " + std::to_string(Sheet) : Heading + ", Page " + std::to_string(Sheet);
}

bool IsJPEGSheetName(const std::string& Stem) {
    // The extension is lower-cased first, so ".JPG" counts too.
    const std::string ext = LowerCase(ExtractFileExt(ExtractFileName(Stem)));
    return ext == ".jpg" || ext == ".jpeg" || ext == ".jpe";
}

void PreviewSize(Integer W, Integer H, Integer ScreenW, Integer ScreenH, Integer& PW, Integer& PH) {
    const double boxW = std::nearbyint(ScreenW * 0.66), boxH = std::nearbyint(ScreenH * 0.66);
    // W and H are raised to at least 1 before dividing, and the smaller ratio keeps the aspect.
    // For example, a 1024 x 768 sheet on a 1920 x 1080 screen: the box is 1267 x 713, scale =
    // min(1.237, 0.928), and the result is 951 x 713.
    const double scale = std::min(boxW / std::max<Integer>(W, 1), boxH / std::max<Integer>(H, 1));
    PW = std::max<Integer>(1, RoundEven(W * scale));
    PH = std::max<Integer>(1, RoundEven(H * scale));
}

Integer FitFontSize(const std::function<bool(Integer Size)>& Fits) {
    for (Integer size = 32; size >= 8; --size)
        if (Fits(size)) return size;
    return 8;
}

std::string ShortenToWidth(const std::string& Text, Integer MaxWidth,
                           const std::function<Integer(const std::string&)>& Width) {
    if (Width(Text) <= MaxWidth) return Text;
    // Length and cut points are counted in UTF-8 characters, so a multi-byte character is never
    // split. If even one character plus ".." is too wide, ".." alone is returned without being
    // measured.
    for (Integer n = Utf8Length(Text) - 1; n > 0; --n) {
        const std::string shorter = Text.substr(0, Utf8CharToByte(Text, n)) + "..";
        if (Width(shorter) <= MaxWidth) return shorter;
    }
    return "..";
}
