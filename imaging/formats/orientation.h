#pragma once
// The orientation a picture file records (Exif's and TIFF's Orientation, 1 to 8): how the stored
// rows are to be turned or mirrored to stand upright. The readers turn what they decode upright
// here, so every picture shown or made from a file is upright and a writer writes upright pixels
// (a JPEG's Exif block kept says orientation 1). 1: as stored; 2: mirrored left and right; 3: half
// a turn; 4: mirrored top and bottom; 5: the rows are the columns (mirrored across the diagonal
// from the top left); 6: turned a quarter clockwise to stand upright; 7: mirrored across the other
// diagonal; 8: turned a quarter counter-clockwise.

#include <cstddef>

#include "framework/graphics.h"
#include "imaging/formats/io_params.h"

// Whether the block (an APP1 segment's data after its length) is Exif's: "Exif" and two zeros.
bool IsExifBlock(const Byte* Data, size_t Size);
// The orientation an Exif block records (an APP1 segment's data after its length: "Exif", two
// zeros, then a TIFF header and directories), read from its first directory; 1 when the block is
// no Exif, records none or records a value outside 1 to 8. Reads only inside Data's Size bytes.
Integer ExifOrientation(const Byte* Data, size_t Size);
// Makes the orientation an Exif block records 1 (the rows stand upright), in place; a block that
// records none is left as it is. Writes only inside Data's Size bytes.
void ExifMarkUpright(Byte* Data, size_t Size);

// Whether the orientation exchanges width and height (5 to 8).
inline bool ImgOrientationTurns(Integer Orientation) {
    return Orientation >= 5 && Orientation <= 8;
}

// Turns the decoded bitmap (24-bit or 1-bit) upright as Orientation says; 1 and values outside 2
// to 8 leave it as it is.
void ImgOrientUpright(TBitmap* Bitmap, Integer Orientation);

// The size a reader reports for a picture stored Width x Height in that orientation: exchanged
// for 5 to 8; Params' Orientation records it (1 for a value outside 1 to 8).
void ImgOrientSize(TIOParamsVals& Params, Integer Orientation);
