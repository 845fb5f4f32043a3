#pragma once
// The Windows icon and cursor codecs (readers only).

#include <vector>

#include "framework/graphics.h"
#include "framework/stream.h"
#include "imaging/formats/io_params.h"

// True when the stream holds a plausible icon (cursor) directory; the position is unchanged.
bool IsICOStream(TStream* Stream);
bool IsCURStream(TStream* Stream);
// The entry of the icon or cursor directory at the stream's position that shows the most: the
// largest, and of those the deepest (its bit count, else its colour count); the first of equals.
// 0 when the stream holds no directory. The position is unchanged.
Integer ICOLargestEntry(TStream* Stream);
// Every entry of the directory, the one that shows the most first (as ICOLargestEntry chooses),
// then the next best, and so on; empty when the stream holds no directory. The position is
// unchanged.
std::vector<Integer> ICOEntriesByPreference(TStream* Stream);
// Read entry Params.ICOImageIndex (CURImageIndex) of the icon (cursor) file.
void ICODecodeStream(TStream* Stream, TBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                     TProgressRec& Progress);
void CURDecodeStream(TStream* Stream, TBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                     TProgressRec& Progress);
